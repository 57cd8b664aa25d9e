// The board inside the host, with a stubbed bridge that records each call.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { DEFAULT_HANDLERS, openPage, startBrowser } from './support/page.js';
import { callsOf, card, editorOf, titleOf } from './support/helpers.js';
import { handlers, waitForCall } from './support/host-events.js';
import { textStamp } from '../../web/cards/text-stamp.js';

after(async () => (await startBrowser()).close());

const stored = (id, list, content) => ({ id, list, content, updated: 1 });

test('start-up asks for settings and cards, and the first open-task count is always sent', async () => {
  const page = await openPage({ host: DEFAULT_HANDLERS });
  try {
    await page.waitForFunction(() => window.__calls.some((call) => call.command === 'set_open_tasks'));
    const calls = await page.evaluate(() => window.__calls);
    const startCalls = calls.filter((call) => call.command === 'get_settings' || call.command === 'list_notes');
    assert.deepEqual(startCalls, [
      { command: 'get_settings', args: {} },
      { command: 'list_notes', args: {} },
    ]);
    assert.deepEqual(await callsOf(page, 'set_open_tasks'), [{ command: 'set_open_tasks', args: { count: 0 } }]);
  } finally {
    await page.closeAll();
  }
});

test('the open-task count covers unchecked, non-blank tasks of today only', async () => {
  const notes = [
    stored('t1', 'today', '# One\n\n- [ ] a\n- [x] done\n- [ ] b'),
    stored('t2', 'today', '# Two\n\n- [ ] c\n- [ ]'),
    stored('n1', 'today', '# Note\n\n- [ ] inside a note\n\nplain'),
    stored('s1', 'someday', '# Later\n\n- [ ] d\n- [ ] e'),
  ];
  const page = await openPage({ host: DEFAULT_HANDLERS, notes });
  try {
    await page.waitForFunction(() => window.__calls.some((call) => call.command === 'set_open_tasks'));
    assert.deepEqual(await callsOf(page, 'set_open_tasks'), [{ command: 'set_open_tasks', args: { count: 3 } }]);
    // Ticking a task sends the new count; typing that leaves it unchanged sends nothing more.
    await page.$eval(`${editorOf('t1')} li:first-child input[type="checkbox"]`, (box) => box.click());
    await page.waitForFunction(() => window.__calls.filter((call) => call.command === 'set_open_tasks').length === 2);
    await page.focus(titleOf('t2'));
    await page.keyboard.type('x');
    await page.waitForFunction(() => window.__calls.some((call) => call.command === 'save_note' && call.args.id === 't2'));
    assert.deepEqual(
      (await callsOf(page, 'set_open_tasks')).map((call) => call.args.count),
      [3, 2],
    );
  } finally {
    await page.closeAll();
  }
});

test('saves, deletes and quitting send the card exactly as the host expects', async () => {
  const page = await openPage({ host: DEFAULT_HANDLERS, notes: [stored('k', 'today', '# Keep\n\nbody')] });
  try {
    await page.keyboard.press('Control+l');
    await page.waitForFunction(() => window.__calls.some((call) => call.command === 'save_note'));
    const [created] = await callsOf(page, 'save_note');
    const id = created.args.id;
    // Each names the text the card had, by its stamp: a new card only the text it carries.
    const empty = '#\n\n- [ ]';
    assert.deepEqual(created, { command: 'save_note', args: { id, list: 'today', content: empty, base: textStamp(empty) } });
    await page.keyboard.press('Backspace');
    await page.waitForFunction(() => window.__calls.some((call) => call.command === 'delete_note'));
    assert.deepEqual(await callsOf(page, 'delete_note'), [{ command: 'delete_note', args: { id, base: textStamp(empty) } }]);
    assert.equal(await page.locator(`article[data-id="${id}"]`).count(), 0);

    // An edit still waiting for its autosave is written before the page quits.
    await page.focus(titleOf('k'));
    await page.keyboard.press('End');
    await page.keyboard.type('er');
    await page.evaluate(() => window.__driftpocket.dispatch('quit-requested', null));
    await page.waitForFunction(() => window.__calls.some((call) => call.command === 'quit'));
    const tail = (await page.evaluate(() => window.__calls)).slice(-2);
    assert.deepEqual(tail, [
      { command: 'save_note', args: { id: 'k', list: 'today', content: '# Keeper\n\nbody', base: textStamp('# Keep\n\nbody') } },
      { command: 'quit', args: {} },
    ]);
  } finally {
    await page.closeAll();
  }
});

test('a failing save keeps the card dirty until a later save gets through', async () => {
  const handlers = `{
    list_notes: () => [{ id: 'f', list: 'today', content: '# F', updated: 1 }],
    get_settings: () => ({ shortcut: 'Alt+Cmd+KeyN', theme: 'system', offsetX: 0 }),
    save_note: () => { if (window.__refuse) throw new Error('disk full'); return 1; },
  }`;
  const page = await openPage({ host: handlers, init: () => { window.__refuse = true; } });
  const logged = [];
  page.on('console', (message) => logged.push(message.text()));
  try {
    await page.focus(titleOf('f'));
    await page.keyboard.press('End');
    await page.keyboard.type('1');
    await page.waitForFunction(() => window.__calls.some((call) => call.command === 'save_note'));
    await page.evaluate(() => { window.__refuse = false; });
    // Leaving the title saves at once, the whole text again.
    await page.evaluate(() => document.activeElement.blur());
    await page.waitForFunction(() => window.__calls.filter((call) => call.command === 'save_note').length === 2);
    const saves = await callsOf(page, 'save_note');
    assert.deepEqual(saves.map((call) => call.args.content), ['# F1', '# F1']);
    assert.ok(logged.some((line) => line.startsWith('save failed') && line.includes('disk full')), logged.join('\n'));
    // Clean now: another flush sends nothing.
    await page.evaluate(() => window.__driftpocket.dispatch('quit-requested', null));
    await page.waitForFunction(() => window.__calls.some((call) => call.command === 'quit'));
    assert.equal((await callsOf(page, 'save_note')).length, 2);
  } finally {
    await page.closeAll();
  }
});

test('a notes folder that cannot be read: the board says why and what still works, and fills once the folder reads', async () => {
  const host = handlers(`
    list_notes: () => {
      if (window.__unreadable) throw new Error(window.__unreadable);
      return [{ id: 'a', list: 'today', content: '# A', updated: 1 }];
    },
    save_note: () => { if (window.__unreadable) throw new Error(window.__unreadable); return 1; },
  `);
  const page = await openPage({ host, init: () => { window.__unreadable = 'Permission denied'; } });
  try {
    await page.waitForFunction(() => document.body.dataset.board === 'ready');
    assert.equal(await page.textContent('.folder-problem-reason'), 'Cannot read the notes folder: Permission denied');
    assert.match(await page.textContent('.folder-problem'), /Settings and new cards still work/);
    assert.equal(await page.isVisible('#empty'), false, 'no "Nothing for today yet." over it');

    // A new card is kept in the panel, marked as not saved.
    await page.click('#add-note');
    await page.keyboard.type('Kept here');
    await page.waitForSelector('.save-error');
    assert.equal(await page.textContent('.save-error'), 'Not saved: Permission denied');

    // Try Again from the keyboard while the folder still cannot be read:
    // the focus stays on the button, and the user hears so.
    const announced = (text) => page.waitForFunction((wanted) => document.getElementById('announcer').textContent === wanted, text);
    const tryAgain = '.folder-problem button:text("Try Again")';
    await page.focus(tryAgain);
    await page.keyboard.press('Enter');
    await announced('Still: Cannot read the notes folder: Permission denied');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Try Again');

    // The folder reads again: Try Again builds the board, the note goes (the
    // focus on its button to the board, which says why) and the new card is
    // saved.
    await page.evaluate(() => { window.__unreadable = null; });
    await page.keyboard.press('Enter');
    await page.waitForSelector(card('a'));
    assert.equal(await page.$('.folder-problem'), null);
    await announced('The notes folder can be read again');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'app');
    await waitForCall(page, 'save_note', { content: '# Kept here' });
    await page.waitForSelector('.save-error', { state: 'detached' });
  } finally {
    await page.closeAll();
  }
});

// The entry animation brings in the bar and the cards; a bar drawn while
// the cards are still being read would show, vanish and come in again.
test('nothing shows until the board is built', async () => {
  const { browser, url } = await startBrowser();
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.addInitScript(`window.webkit = { messageHandlers: { driftpocket: { postMessage(sent) {
      const m = JSON.parse(sent);
      if (m.command === 'list_notes') return new Promise((resolve) => {
        window.__answerList = () => resolve(JSON.stringify([{ id: 'a', list: 'today', updated: 1, content: '# A' }]));
      });
      if (m.command === 'get_settings') return Promise.resolve(JSON.stringify({ shortcut: 'Alt+Cmd+KeyN', theme: 'system', offsetX: 0 }));
      return Promise.resolve('null');
    } } } };`);
    await page.goto(url);
    await page.waitForFunction(() => window.__answerList);
    const shown = () => page.evaluate(() => [
      getComputedStyle(document.getElementById('bar')).visibility,
      getComputedStyle(document.documentElement, '::before').visibility,
    ]);
    assert.deepEqual(await shown(), ['hidden', 'hidden']);
    await page.evaluate(() => window.__answerList());
    await page.waitForSelector('body[data-board="ready"]');
    assert.deepEqual(await shown(), ['visible', 'visible']);
    // Revealed together with the start of the entry animation.
    assert.ok(await page.evaluate(() => document.getElementById('bar').getAnimations().length > 0));
  } finally {
    await context.close();
  }
});

test('cards far down a long list count, match and save like the first ones', async () => {
  const filler = Array.from({ length: 40 }, (_, index) => stored(`f${index}`, 'today', `# Filler ${index}\n\ntext`));
  const far = stored('far', 'today', '# Far\n\n- [ ] open one\n- [ ]\n- [x] done\n- [ ] open **two**');
  const later = stored('later', 'someday', '# Later\n\n| kept | table |\n|---|---|\n| 1 | 2 |');
  const page = await openPage({ host: DEFAULT_HANDLERS, notes: [...filler, far, later] });
  try {
    await page.waitForFunction(() => window.__calls.some((call) => call.command === 'set_open_tasks'));
    assert.equal((await callsOf(page, 'set_open_tasks'))[0].args.count, 2);
    await page.keyboard.press('Control+k');
    await page.keyboard.type('TABLE');
    assert.deepEqual(
      await page.$$eval('#cards article.card', (all) => all.filter((node) => !node.hidden && !node.parentElement.hidden).map((node) => node.dataset.id)),
      ['later'],
    );
    await page.keyboard.press('Escape');
    await page.keyboard.press('Control+2');
    await page.focus(titleOf('later'));
    await page.keyboard.press('End');
    await page.keyboard.type('!');
    await page.waitForFunction(() => window.__calls.some((call) => call.command === 'save_note'));
    assert.deepEqual((await callsOf(page, 'save_note'))[0].args, {
      id: 'later',
      list: 'someday',
      content: '# Later!\n\n| kept | table |\n|---|---|\n| 1 | 2 |',
      base: textStamp(later.content),
    });
    // Its body is built as it comes into view.
    await page.keyboard.press('Control+1');
    await page.$eval(card('far'), (node) => node.scrollIntoView());
    await page.waitForSelector(`${editorOf('far')}[contenteditable="true"]`);
    assert.equal(await page.locator(`${editorOf('far')} li`).count(), 4);
  } finally {
    await page.closeAll();
  }
});

test('a card the host added goes to the top of its list as stored, once, and counts its tasks', async () => {
  const page = await openPage({ host: DEFAULT_HANDLERS, notes: [stored('old', 'today', '# Old')] });
  try {
    await page.waitForFunction(() => window.__calls.some((call) => call.command === 'set_open_tasks'));
    const added = stored('from-shell', 'today', '# From the shell\n\n- [ ] one\n- [ ] two');
    await page.evaluate((card) => {
      window.__driftpocket.dispatch('note-added', card);
      window.__driftpocket.dispatch('note-added', card);
    }, added);
    await page.waitForFunction(() => window.__calls.filter((call) => call.command === 'set_open_tasks').length === 2);
    assert.deepEqual(await page.$$eval('#list-today article', (cards) => cards.map((card) => card.dataset.id)),
      ['from-shell', 'old']);
    assert.equal(await page.textContent(titleOf('from-shell')), 'From the shell');
    assert.deepEqual((await callsOf(page, 'set_open_tasks')).map((call) => call.args.count), [0, 2]);
    // It is the host's card already: nothing is saved for it.
    assert.deepEqual(await callsOf(page, 'save_note'), []);
  } finally {
    await page.closeAll();
  }
});
