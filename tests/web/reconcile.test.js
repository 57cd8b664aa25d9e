// The board follows the notes folder when other programs change it, without
// ever dropping words the user typed, and shows saves that fail.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, startBrowser } from './support/page.js';
import { callsOf, card, editorOf, titleOf } from './support/helpers.js';
import { dispatch, handlers, waitForCall } from './support/host-events.js';
import { textStamp } from '../../web/cards/text-stamp.js';

after(async () => (await startBrowser()).close());

const stored = (id, list, content) => ({ id, list, content, updated: 1 });

// A host whose card list the test rewrites (window.__notes) and whose saves
// fail while window.__refuse holds the reason (and, while window.__held is
// a promise, answer only when it settles).
const FOLDER = `
  save_note: ({ id, list, content }) => {
    if (window.__refuse) throw new Error(window.__refuse);
    const notes = window.__notes ?? [];
    const found = notes.find((note) => note.id === id);
    if (found) Object.assign(found, { list, content });
    else notes.unshift({ id, list, content, updated: 1 });
    return window.__held ?? 1;
  },
  confirm_quit: () => window.__quitAnyway,
`;
const folderHost = handlers(FOLDER);

// Page time moves only when the test moves it.
async function stopTime(page) {
  await page.clock.install();
  await page.clock.pauseAt(new Date('2030-01-01T00:00:00Z'));
}

const cardIds = (page, list) => page.$$eval(`#list-${list} article.card`, (all) => all.map((node) => node.dataset.id));

test('outside changes reach the board: added, removed and changed cards; focused and unsaved cards stay as they are', async () => {
  const notes = [
    stored('kept', 'today', '# Kept\n\nsame'),
    stored('clean', 'today', '# Clean\n\nold'),
    stored('focused', 'today', '# Focused\n\nold'),
    stored('unsaved', 'today', '# Unsaved\n\nold'),
    stored('gone', 'today', '# Gone\n\nold'),
    stored('later', 'someday', '# Later'),
  ];
  const page = await openPage({ host: folderHost, notes });
  try {
    // A save that fails leaves "unsaved" dirty.
    await page.evaluate(() => { window.__refuse = 'No space left on device'; });
    await page.focus(titleOf('unsaved'));
    await page.keyboard.press('End');
    await page.keyboard.type(' mine');
    await page.focus(titleOf('focused'));
    await waitForCall(page, 'save_note', { id: 'unsaved' });

    await page.evaluate(() => {
      const byId = new Map(window.__notes.map((note) => [note.id, note]));
      window.__notes = [
        byId.get('kept'),
        { id: 'new-a', list: 'today', content: '# New A\n\nfrom outside', updated: 2 },
        { ...byId.get('clean'), content: '---\ncolor: mint\ncollapsed: true\n---\n# Clean changed\n\n- [ ] now a task' },
        { ...byId.get('focused'), content: '# Focused changed\n\nnew' },
        // "unsaved" is deleted outside, "gone" too.
        byId.get('later'),
        { id: 'new-b', list: 'someday', content: '# New B', updated: 2 },
      ];
    });
    await dispatch(page, 'notes-changed');
    await page.waitForSelector(card('new-b'), { state: 'attached' });
    // The other program's text of the focused card stands beside it once the
    // card's own text is saved over it.
    await page.waitForFunction(() => document.querySelectorAll('#list-today article.card').length === 6);

    const today = await cardIds(page, 'today');
    const copy = today[3];
    assert.deepEqual(today, ['kept', 'new-a', 'clean', copy, 'focused', 'unsaved']);
    assert.deepEqual(await cardIds(page, 'someday'), ['later', 'new-b']);
    const clean = await page.$eval(card('clean'), (node) => ({
      title: node.querySelector('.card-title').textContent,
      color: node.dataset.color,
      classes: [...node.classList].sort(),
    }));
    assert.deepEqual(clean, { title: 'Clean changed', color: 'mint', classes: ['card', 'collapsed', 'note', 'tasks'] });
    // The focused card keeps its text and focus; the other program's text
    // stands beside it as a card of its own.
    assert.equal(await page.textContent(titleOf('focused')), 'Focused');
    assert.equal(await page.textContent(titleOf(copy)), 'Focused changed');
    assert.equal(await page.evaluate(() => document.activeElement.closest('article').dataset.id), 'focused');
    assert.equal(await page.textContent(titleOf('unsaved')), 'Unsaved mine');
    assert.deepEqual(await callsOf(page, 'delete_note'), [], 'a file gone from disk is not deleted again');

    // Nothing is saved for the cards taken from disk; the unsaved card writes
    // itself back once saving works again, and both texts of the focused card
    // are kept.
    await page.evaluate(() => { window.__refuse = null; });
    await dispatch(page, 'quit-requested');
    await waitForCall(page, 'quit');
    const saved = new Set((await callsOf(page, 'save_note')).map((call) => call.args.id));
    assert.deepEqual([...saved].sort(), [copy, 'focused', 'unsaved'].sort());
    const onDisk = await page.evaluate(() => Object.fromEntries(window.__notes.map((note) => [note.id, note.content])));
    assert.equal(onDisk.unsaved, '# Unsaved mine\n\nold');
    assert.equal(onDisk.focused, '# Focused\n\nold');
    assert.equal(onDisk[copy], '---\nconflict-of: focused\nconflict-at: 1970-01-01T00:00:00Z\n---\n# Focused changed\n\nnew');
  } finally {
    await page.closeAll();
  }
});

test('a card the user is in, moved and changed by another program: that version stands beside it too', async () => {
  const page = await openPage({ host: folderHost, notes: [stored('trip', 'today', '# Trip\n\nold')] });
  try {
    await stopTime(page);
    await page.focus(titleOf('trip'));
    await page.keyboard.press('End');
    await page.keyboard.type(' mine');
    await page.evaluate(() => {
      window.__notes = [{ id: 'trip', list: 'someday', content: '# Trip\n\nold, and theirs', updated: 2 }];
    });
    await dispatch(page, 'notes-changed');
    await page.evaluate(() => document.activeElement.blur());
    await page.waitForFunction(() => document.querySelectorAll('#list-today article.card').length === 2);
    await dispatch(page, 'quit-requested');
    await waitForCall(page, 'quit');
    const onDisk = await page.evaluate(() => window.__notes.map(({ id, list, content }) => ({ id, list, content })));
    const copy = onDisk.find((note) => note.id !== 'trip');
    assert.deepEqual(onDisk.sort((a, b) => a.id.localeCompare(b.id)), [
      { id: 'trip', list: 'today', content: '# Trip mine\n\nold' },
      { id: copy?.id, list: 'today', content: '---\nconflict-of: trip\nconflict-at: 1970-01-01T00:00:00Z\n---\n# Trip\n\nold, and theirs' },
    ].sort((a, b) => a.id.localeCompare(b.id)));
  } finally {
    await page.closeAll();
  }
});

test('a card the user is in, moved to the other list by another program, goes there once the user leaves it', async () => {
  const page = await openPage({ host: folderHost, notes: [stored('trip', 'today', '# Trip'), stored('other', 'today', '# Other')] });
  try {
    await page.focus(titleOf('trip'));
    await page.evaluate(() => { window.__notes[0].list = 'someday'; });
    const listed = () => page.evaluate(() => window.__calls.filter((call) => call.command === 'list_notes').length);
    const before = await listed();
    await dispatch(page, 'notes-changed');
    await page.waitForFunction((count) => window.__calls.filter((call) => call.command === 'list_notes').length > count, before);
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    assert.deepEqual(await cardIds(page, 'today'), ['trip', 'other'], 'the card stays while the user is in it');
    await page.focus(titleOf('other'));
    await page.waitForFunction(() => document.querySelector('#list-someday article.card[data-id="trip"]'));
    assert.deepEqual(await cardIds(page, 'today'), ['other']);
    assert.deepEqual(await callsOf(page, 'save_note'), [], 'nothing changed is saved');
  } finally {
    await page.closeAll();
  }
});

test('a save on its way when a listing brings another program\'s version names the older text it built on, and the page keeps no copy of its own', async () => {
  // The listing and the first save wait for the test, which answers them
  // in the host's order: the listing was asked for first.
  const host = handlers(`${FOLDER}
    list_notes: () => window.__listing ? window.__listing.then(() => window.__notes) : window.__notes,
  `);
  const page = await openPage({ host, notes: [stored('a', 'today', '# A\n\nold')] });
  try {
    await page.evaluate(() => {
      window.__listing = new Promise((resolve) => { window.__answerListing = resolve; });
      window.__held = new Promise((resolve) => { window.__answerSave = () => resolve(1); });
    });
    await dispatch(page, 'notes-changed');
    await page.focus(titleOf('a'));
    await page.keyboard.press('End');
    await page.keyboard.type('!');
    await page.evaluate(() => document.activeElement.blur());
    await waitForCall(page, 'save_note', { content: '# A!\n\nold' });
    assert.equal((await callsOf(page, 'save_note'))[0].args.base, textStamp('# A\n\nold'));
    // The host lists what another program wrote before it takes the save,
    // which replaces it: the host keeps it, since the save names older text.
    await page.evaluate(() => {
      window.__notes = [{ id: 'a', list: 'today', content: '# A\n\ntheirs', updated: 2 }];
      window.__held = null;
      window.__answerListing();
    });
    await page.waitForFunction(() => window.__calls.filter((call) => call.command === 'list_notes').length >= 2);
    await page.evaluate(() => window.__answerSave());
    await dispatch(page, 'quit-requested');
    await waitForCall(page, 'quit');
    const copies = (await callsOf(page, 'save_note')).filter((call) => call.args.id !== 'a');
    assert.deepEqual(copies, []);
    assert.equal(await page.textContent(titleOf('a')), 'A!');
  } finally {
    await page.closeAll();
  }
});

test('a card being deleted does not come back; the deletion names the text it had, and the version the host kept shows', async () => {
  // The host takes the file once the test says so.
  const host = handlers(`${FOLDER}
    delete_note: ({ id }) => new Promise((resolve) => {
      window.__finishDelete = () => {
        window.__notes = window.__notes.filter((note) => note.id !== id);
        resolve(null);
      };
    }),
  `);
  const page = await openPage({ host, notes: [stored('empty', 'today', '#'), stored('other', 'today', '# Other')] });
  try {
    await page.focus(titleOf('empty'));
    await page.keyboard.press('Backspace');
    await waitForCall(page, 'delete_note', { id: 'empty' });
    // The stamp of "#", the text the page had: the host keeps any other.
    assert.deepEqual((await callsOf(page, 'delete_note'))[0].args, { id: 'empty', base: 638357778 });
    // Listed while the deletion is on its way: first as the page had it...
    await dispatch(page, 'notes-changed');
    // ...then as another program wrote it meanwhile.
    await page.evaluate(() => {
      window.__notes = [{ id: 'empty', list: 'today', content: '#\n\ntheirs', updated: 2 }, ...window.__notes.filter((note) => note.id !== 'empty')];
    });
    await dispatch(page, 'notes-changed');
    await page.waitForFunction(() => window.__calls.filter((call) => call.command === 'list_notes').length >= 3);
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    assert.deepEqual(await cardIds(page, 'today'), ['other']);
    // The deletion kept the other program's version as a card of its own.
    await page.evaluate(() => {
      window.__finishDelete();
      window.__notes.unshift({ id: 'kept', list: 'today', content: '---\nconflict-of: empty\nconflict-at: 1970-01-01T00:00:00Z\n---\n#\n\ntheirs', updated: 2 });
    });
    await dispatch(page, 'notes-changed');
    await page.waitForFunction(() => document.querySelectorAll('#list-today article.card').length === 2);
    assert.deepEqual(await cardIds(page, 'today'), ['kept', 'other']);
    assert.deepEqual(await callsOf(page, 'save_note'), [], 'the page saves no copy of its own');
  } finally {
    await page.closeAll();
  }
});

test('showing the panel checks the folder again; the page\'s own saves, done or on their way, are no change', async () => {
  const page = await openPage({ host: folderHost, notes: [stored('a', 'today', '# A\n\none')] });
  try {
    await page.evaluate(() => { window.__notes[0].content = '# A\n\ntwo'; });
    await dispatch(page, 'panel-shown');
    await page.waitForFunction((selector) => document.querySelector(selector)?.textContent === 'two', editorOf('a'));

    const sameCard = await page.$(card('a'));
    const listed = () => page.evaluate(() => window.__calls.filter((call) => call.command === 'list_notes').length);
    const reconcile = async () => {
      const before = await listed();
      await dispatch(page, 'notes-changed');
      await page.waitForFunction((count) => window.__calls.filter((call) => call.command === 'list_notes').length > count, before);
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    };
    const typeAndLeave = async (text) => {
      await page.focus(titleOf('a'));
      await page.keyboard.press('End');
      await page.keyboard.type(text);
      await page.evaluate(() => document.activeElement.blur());
    };
    await typeAndLeave('!');
    await waitForCall(page, 'save_note', { content: '# A!\n\ntwo' });
    await reconcile();
    // A save the host has written but not yet answered.
    await page.evaluate(() => { window.__held = new Promise((resolve) => { window.__release = resolve; }); });
    await typeAndLeave('?');
    await waitForCall(page, 'save_note', { content: '# A!?\n\ntwo' });
    await reconcile();
    await page.evaluate(() => window.__release(1));
    await reconcile();

    assert.ok(await sameCard.evaluate((node) => node.isConnected), 'the card was not rebuilt');
    assert.deepEqual(await cardIds(page, 'today'), ['a']);
    assert.equal((await callsOf(page, 'save_note')).length, 2);
  } finally {
    await page.closeAll();
  }
});

test('a failed save shows the reason on the card, is tried again until it gets through, and the mark goes', async () => {
  const page = await openPage({ host: folderHost, notes: [stored('f', 'today', '# F\n\nbody')] });
  try {
    await page.evaluate(() => { window.__refuse = 'No space left on device'; });
    await stopTime(page);
    await page.focus(titleOf('f'));
    await page.keyboard.press('End');
    await page.keyboard.type('1');
    await page.clock.runFor(400);
    await page.waitForSelector(`${card('f')} .save-error`);
    assert.equal(await page.textContent(`${card('f')} .save-error`), 'Not saved: No space left on device');
    const tries = async () => (await callsOf(page, 'save_note')).length;
    assert.equal(await tries(), 1);

    // Tried again every few seconds while it fails, and on each change.
    await page.clock.runFor(3000);
    assert.equal(await tries(), 2);
    await page.keyboard.type('2');
    await page.clock.runFor(400);
    assert.equal(await tries(), 3);
    assert.equal(await page.locator(`${card('f')} .save-error`).count(), 1);

    await page.evaluate(() => { window.__refuse = null; });
    await page.clock.runFor(3000);
    await waitForCall(page, 'save_note', { content: '# F12\n\nbody' });
    await page.waitForSelector(`${card('f')} .save-error`, { state: 'detached' });
    await page.clock.runFor(10000);
    assert.equal(await tries(), 4, 'nothing more once saved');
  } finally {
    await page.closeAll();
  }
});

test('quitting with an unsaved card asks first; staying keeps the card, quitting anyway quits', async () => {
  const page = await openPage({ host: folderHost, notes: [stored('q', 'today', '# Q')] });
  try {
    await page.evaluate(() => { window.__refuse = 'Read-only file system'; window.__quitAnyway = false; });
    await page.focus(titleOf('q'));
    await page.keyboard.press('End');
    await page.keyboard.type('x');
    await dispatch(page, 'quit-requested');
    await waitForCall(page, 'confirm_quit');
    assert.deepEqual(await callsOf(page, 'confirm_quit'), [{ command: 'confirm_quit', args: { error: 'Read-only file system' } }]);
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    assert.deepEqual(await callsOf(page, 'quit'), []);
    assert.equal(await page.textContent(titleOf('q')), 'Qx');

    await page.evaluate(() => { window.__quitAnyway = true; });
    await dispatch(page, 'quit-requested');
    await waitForCall(page, 'quit');
    assert.equal((await callsOf(page, 'confirm_quit')).length, 2);
  } finally {
    await page.closeAll();
  }
});

test('steady typing is saved at least every 2 s; a pause still saves after 400 ms', async () => {
  const page = await openPage({ host: folderHost, notes: [stored('t', 'today', '# T')] });
  try {
    await stopTime(page);
    await page.focus(titleOf('t'));
    await page.keyboard.press('End');
    const savedAt = [];
    const saves = async () => (await callsOf(page, 'save_note')).length;
    for (let elapsed = 0; elapsed < 5000; elapsed += 125) {
      await page.keyboard.type('k');
      const before = await saves();
      await page.clock.runFor(125);
      if ((await saves()) > before) savedAt.push(elapsed + 125);
    }
    assert.deepEqual(savedAt, [2000, 4000]);

    await page.clock.runFor(400);
    const typed = await saves();
    await page.keyboard.type('!');
    await page.clock.runFor(399);
    assert.equal(await saves(), typed);
    await page.clock.runFor(1);
    assert.equal(await saves(), typed + 1);
    assert.equal((await callsOf(page, 'save_note')).at(-1).args.content, `# T${'k'.repeat(40)}!`);
  } finally {
    await page.closeAll();
  }
});

test('a change announced while the board is being built shows once it is ready', async () => {
  const host = folderHost.replace(
    'save_note:',
    `list_notes: () => {
      const answer = window.__notes;
      return window.__listHeld ? window.__listHeld.then(() => answer) : answer;
    },
    save_note:`,
  );
  // The first card list is held back until a change has been announced.
  const init = () => {
    window.__listHeld = new Promise((resolve) => { window.__releaseList = resolve; });
    const announce = setInterval(() => {
      if (!window.__calls?.some((call) => call.command === 'list_notes') || !window.__driftpocket) return;
      clearInterval(announce);
      window.__driftpocket.dispatch('notes-changed', null);
      window.__notes = [...window.__notes, { id: 'late', list: 'today', content: '# Late', updated: 2 }];
      window.__listHeld = null;
      window.__releaseList();
    }, 5);
  };
  const page = await openPage({ host, notes: [stored('early', 'today', '# Early')], init });
  try {
    await page.waitForSelector(card('late'), { state: 'attached' });
    assert.deepEqual(await cardIds(page, 'today'), ['early', 'late']);
  } finally {
    await page.closeAll();
  }
});
