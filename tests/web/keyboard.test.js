// What the pointer does, done from the keyboard: cards moved, folded and
// coloured, tasks ticked, links opened, lists and themes chosen; where the
// focus lands afterwards and what a screen reader is told.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { card as at, settle } from './support/helpers.js';
import { startBrowser } from './support/page.js';
import { argsOf, clearCalls, handlers, openSettled as openPage, waitForCall, waitForSave } from './support/host-events.js';

after(async () => (await startBrowser()).close());

const card = (id, content, list = 'today') => ({ id, list, content, updated: 1 });
const NOTES = [
  card('a', '# Alpha\n\nFirst card.'),
  card('b', '# Beta\n\n- [ ] milk\n- [x] bread\n- [ ] eggs'),
  card('c', '# Gamma\n\nSee [the site](https://example.com/page) now.'),
  card('s', '# Later', 'someday'),
];

const HOST = handlers(`set_order: () => null, move_note: () => null, open_url: () => null, set_zoom: (a) => ({ shortcut: 'Alt+Cmd+KeyN', theme: 'system', offsetX: 0, zoom: a.zoom }),`);

const focused = (page) => page.evaluate(() => {
  const active = document.activeElement;
  const article = active.closest('article.card');
  if (!article) return active.id || active.tagName;
  return `${article.dataset.id}:${active.classList.contains('card-title') ? 'title' : active.closest('.note-body') ? 'body' : active.className}`;
});
const announced = (page, text) => page.waitForFunction((wanted) => document.getElementById('announcer').textContent === wanted, text);
const order = (page, list = 'today') => page.$$eval(`#list-${list} > article`, (cards) => cards.map((c) => c.dataset.id));

async function inTitle(page, id) {
  await page.click(`${at(id)} .card-title`);
  await page.keyboard.press('End');
}

test('⌘⇧↑ and ⌘⇧↓ in a title move the card, keep the focus and store the order', async () => {
  const page = await openPage({ host: HOST, notes: NOTES });
  await inTitle(page, 'a');
  await page.keyboard.press('Control+Shift+ArrowDown');
  assert.deepEqual(await order(page), ['b', 'a', 'c']);
  assert.equal(await focused(page), 'a:title');
  await announced(page, 'Moved down, 2 of 3');
  assert.deepEqual((await argsOf(page, 'set_order')).at(-1), { list: 'today', ids: ['b', 'a', 'c'] });
  await page.keyboard.type('!');
  await waitForSave(page, 'a', { includes: ['# Alpha!'] });

  await page.keyboard.press('Control+Shift+ArrowUp');
  await page.keyboard.press('Control+Shift+ArrowUp');
  assert.deepEqual(await order(page), ['a', 'b', 'c']);
  await announced(page, 'Already the first card');
  assert.equal((await argsOf(page, 'set_order')).length, 2, 'nothing stored for a move past the top');
  await page.closeAll();
});

test('⌘⇧2 and ⌘⇧1 send the focused card to the other list; the focus goes to its neighbour', async () => {
  const page = await openPage({ host: HOST, notes: NOTES });
  await page.click(`${at('b')} .ProseMirror li p`);
  await page.keyboard.press('Control+Shift+Digit2');
  await waitForCall(page, 'move_note', { id: 'b', list: 'someday' });
  assert.equal(await focused(page), 'c:title');
  await announced(page, 'Moved to Someday');
  assert.deepEqual(await order(page, 'someday'), ['b', 's']);

  // The board took the focus from the card's neighbour, and shows it.
  await page.keyboard.press('Control+2');
  assert.equal(await focused(page), 'app');
  assert.equal(await page.$eval('#cards', (cards) => getComputedStyle(cards).outlineStyle), 'solid');
  await inTitle(page, 's');
  await page.keyboard.press('Control+Shift+Digit2');
  await announced(page, 'Already in Someday');
  // With no card below, the focus goes to the one above.
  await page.keyboard.press('Control+Shift+Digit1');
  await waitForCall(page, 'move_note', { id: 's', list: 'today' });
  assert.equal(await focused(page), 'b:title');
  // The last card of a list leaves the focus on the board, named by the list.
  await page.keyboard.press('Control+Shift+Digit1');
  await waitForCall(page, 'move_note', { id: 'b', list: 'today' });
  assert.equal(await focused(page), 'app');
  assert.equal(await page.$eval('#view-name', (name) => name.textContent), 'Someday');
  assert.deepEqual(await order(page), ['b', 's', 'a', 'c']);

  // So does deleting the last card of a list.
  await page.keyboard.press('Control+n');
  await page.keyboard.press('Backspace');
  await announced(page, 'Card deleted');
  assert.equal(await focused(page), 'app');
  await page.closeAll();
});

test('⌘⇧↑ and ⌘⇧↓ move a row with its tick and nested rows, and a task past its card\'s edge into the next task card', async () => {
  const notes = [
    card('t1', '# One\n\n- [ ] alpha\n- [x] beta'),
    card('n', '# Between\n\n- [ ] first\n- [x] done\n  - under'),
    card('t2', '# Two\n\n- [ ] gamma'),
  ];
  const page = await openPage({ host: HOST, notes });
  // In a note's list the rows under a task go with it.
  await page.locator(`${at('n')} li[data-checked] p`, { hasText: /^done$/ }).click();
  // Its checkbox is named by its own line alone.
  assert.equal(await page.getAttribute(`${at('n')} li[data-checked="true"] input`, 'aria-label'), 'done');
  await page.keyboard.press('Control+Shift+ArrowUp');
  await waitForSave(page, 'n', { includes: ['- [x] done\n  - under\n- [ ] first'] });
  // A note's rows stay in their card.
  await page.keyboard.press('Control+Shift+ArrowUp');
  await settle(page);
  assert.equal(await focused(page), 'n:body');

  await page.locator(`${at('t1')} li[data-checked] p`, { hasText: /^beta$/ }).click();
  await page.keyboard.press('End');
  await page.keyboard.press('Control+Shift+ArrowUp');
  await waitForSave(page, 't1', { includes: ['- [x] beta\n- [ ] alpha'] });
  await page.keyboard.press('Control+Shift+ArrowDown');
  await waitForSave(page, 't1', { includes: ['- [ ] alpha\n- [x] beta'] });

  // The last row goes on down into the next task card, past the note, at its top, caret and all.
  await page.keyboard.press('Control+Shift+ArrowDown');
  await announced(page, 'Task moved to Card: Two');
  assert.equal(await focused(page), 't2:body');
  await page.keyboard.type('!');
  await waitForSave(page, 't2', { includes: ['- [x] beta!\n- [ ] gamma'] });
  await waitForSave(page, 't1', { includes: ['# One\n\n- [ ] alpha'], excludes: ['beta'] });

  // And back up, to the bottom of the card above.
  await page.keyboard.press('Control+Shift+ArrowUp');
  await waitForSave(page, 't1', { includes: ['- [ ] alpha\n- [x] beta!'] });
  await waitForSave(page, 't2', { includes: ['# Two\n\n- [ ] gamma'], excludes: ['beta'] });
  assert.equal(await focused(page), 't1:body');
  // With no task card above, the first row stays where it is.
  await page.keyboard.press('Control+Shift+ArrowUp');
  await page.keyboard.press('Control+Shift+ArrowUp');
  await waitForSave(page, 't1', { includes: ['- [x] beta!\n- [ ] alpha'] });
  assert.equal(await focused(page), 't1:body');
  await page.closeAll();
});

test('⌥⌘⇧2 and ⌥⌘⇧1 carry the task at the caret, tick and all, into the first open task card of the other list', async () => {
  const notes = [
    card('t', '# Here\n\n- [ ] alpha\n- [x] beta'),
    card('n', '# A note', 'someday'),
    card('f', '# Folded\n\n- [ ] hidden', 'someday'),
    card('s', '# There\n\n- [ ] gamma', 'someday'),
  ];
  const page = await openPage({ host: HOST, notes });
  // Folded from the keyboard, the card no longer takes rows.
  await page.keyboard.press('Control+2');
  await inTitle(page, 'f');
  await page.keyboard.press('Control+ArrowUp');
  await waitForSave(page, 'f', { includes: ['collapsed: true'] });
  await page.keyboard.press('Control+1');

  await page.locator(`${at('t')} li[data-checked] p`, { hasText: /^beta$/ }).click();
  await page.keyboard.press('End');
  await page.keyboard.press('Control+Alt+Shift+Digit2');
  await announced(page, 'Task moved to Card: There');
  assert.equal(await focused(page), 's:body');
  assert.equal(await page.$eval('#view-name', (name) => name.textContent), 'Someday');
  await page.keyboard.type('!');
  await waitForSave(page, 's', { includes: ['# There\n\n- [x] beta!\n- [ ] gamma'] });
  await waitForSave(page, 't', { includes: ['# Here\n\n- [ ] alpha'], excludes: ['beta'] });
  assert.equal((await argsOf(page, 'move_note')).length, 0, 'no card moved');

  await page.keyboard.press('Control+Alt+Shift+Digit2');
  await announced(page, 'Already in Someday');
  await page.keyboard.press('Control+Alt+Shift+Digit1');
  await announced(page, 'Task moved to Card: Here');
  await waitForSave(page, 't', { includes: ['- [x] beta!\n- [ ] alpha'] });

  // In a title the keys move the card itself.
  await inTitle(page, 't');
  await page.keyboard.press('Control+Alt+Shift+Digit2');
  await waitForCall(page, 'move_note', { id: 't', list: 'someday' });
  await page.closeAll();
});

test('⌥⇧ and the arrows on the bar move it and the panel as a drag does, ⌥⇧Home brings both home, the menu key opens the bar menu', async () => {
  const page = await openPage({ host: handlers('move_panel: () => 0, show_bar_menu: () => true,'), notes: NOTES });
  const top = () => page.evaluate(() => localStorage.getItem('top'));
  await page.focus('#tab-today');
  await page.keyboard.press('Alt+Shift+ArrowDown');
  await page.keyboard.press('Alt+Shift+ArrowDown');
  await page.waitForFunction(() => localStorage.getItem('top') === '160');
  // The screen here leaves 44 px for the offset; the step snaps to its end.
  await page.keyboard.press('Alt+Shift+ArrowLeft');
  await waitForCall(page, 'move_panel', { offset: 44, done: true });
  assert.equal(await top(), '160');
  assert.equal(await page.getAttribute('#tab-today', 'aria-selected'), 'true', 'the tabs ignore the keys');
  await clearCalls(page);
  await page.keyboard.press('Alt+Shift+ArrowRight');
  await waitForCall(page, 'move_panel', { offset: 0, done: true });
  await page.keyboard.press('Alt+Shift+ArrowLeft');
  await waitForCall(page, 'move_panel', { offset: 44, done: true });
  await clearCalls(page);
  await page.keyboard.press('Alt+Shift+Home');
  await waitForCall(page, 'move_panel', { offset: 0, done: true });
  await page.waitForFunction(() => localStorage.getItem('top') === '96');
  // In the search field the keys stay the field's.
  await page.keyboard.press('Control+k');
  await clearCalls(page);
  await page.keyboard.press('Alt+Shift+ArrowDown');
  await settle(page);
  assert.equal(await top(), '96');

  await page.$eval('#tab-today', (tab) =>
    tab.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 0 })));
  await waitForCall(page, 'show_bar_menu');
  assert.deepEqual(page.errors, []);
  await page.closeAll();
});

test('a sync conflict\'s note: Tab reaches its link and Dismiss, the link leads to the other card, Dismiss leaves the focus on the title', async () => {
  const notes = [
    card('copy', '---\nconflict-of: groceries\nconflict-at: 2024-12-17T12:06:05Z\n---\n# Groceries\n\nbread'),
    card('groceries', '# Groceries\n\nmilk'),
  ];
  const page = await openPage({ host: HOST, notes });
  const tabTo = async (expected) => {
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), expected);
  };
  await inTitle(page, 'copy');
  await tabTo('copy:color-dot');
  await tabTo('copy:conflict-link');
  await page.keyboard.press('Enter');
  assert.equal(await focused(page), 'groceries:title');

  await inTitle(page, 'copy');
  await tabTo('copy:color-dot');
  await tabTo('copy:conflict-link');
  await tabTo('copy:conflict-dismiss');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Dismiss the conflict note');
  await page.keyboard.press('Enter');
  assert.equal(await page.$(`${at('copy')} .conflict-note`), null);
  assert.equal(await focused(page), 'copy:title');
  await announced(page, 'Conflict note dismissed');
  await waitForSave(page, 'copy', { includes: ['# Groceries'], excludes: ['conflict-of'] });
  await page.closeAll();
});

test('⌘↑ folds a card from its title and ⌘↓ unfolds it; the grip says which', async () => {
  const page = await openPage({ host: HOST, notes: NOTES });
  const grip = `${at('a')} .card-grip`;
  const gripShown = () => page.$eval(grip, (g) => getComputedStyle(g, '::before').opacity);
  assert.equal(await page.getAttribute(grip, 'aria-expanded'), 'true');
  assert.equal(await gripShown(), '0');
  await page.focus(`${at('a')} .card-title`);
  await page.keyboard.press('End');
  // Shown to the keyboard as to the pointer.
  await page.waitForFunction((selector) => getComputedStyle(document.querySelector(selector), '::before').opacity === '1', grip);
  await page.keyboard.press('Control+ArrowUp');
  assert.equal(await page.getAttribute(grip, 'aria-expanded'), 'false');
  await waitForSave(page, 'a', { includes: ['collapsed: true'] });
  await announced(page, 'Card folded');
  await page.keyboard.press('Control+ArrowUp');
  await page.keyboard.press('Control+ArrowDown');
  assert.equal(await page.getAttribute(grip, 'aria-expanded'), 'true');
  await waitForSave(page, 'a', { excludes: ['collapsed'] });
  assert.equal(await focused(page), 'a:title');

  // Folding by the grip while the caret is in the body takes the caret to the title.
  await page.click(`${at('c')} .ProseMirror p`);
  await page.$eval(`${at('c')} .card-grip`, (g) => g.click());
  assert.equal(await focused(page), 'c:title');
  await page.closeAll();
});

test('⌘↵ ticks the task at the caret and says so; off a task a note keeps its line break', async () => {
  const page = await openPage({ host: HOST, notes: [...NOTES, card('n', '# Note\n\nplain line\n\n- [ ] inner task')] });
  await page.click(`${at('b')} .ProseMirror li:nth-child(3) p`);
  await page.keyboard.press('Control+Enter');
  await waitForSave(page, 'b', { includes: ['- [ ] milk\n- [x] bread\n- [x] eggs'] });
  await announced(page, 'Task checked');
  await page.keyboard.press('Control+Enter');
  await waitForSave(page, 'b', { includes: ['- [ ] eggs'] });
  await announced(page, 'Task unchecked');

  await page.click(`${at('n')} li[data-checked] p`);
  await page.keyboard.press('Control+Enter');
  await waitForSave(page, 'n', { includes: ['- [x] inner task'] });
  await page.click(`${at('n')} .ProseMirror > p`);
  await page.keyboard.press('End');
  await page.keyboard.press('Control+Enter');
  await page.keyboard.type('next');
  assert.equal(await page.$eval(`${at('n')} .ProseMirror > p`, (p) => p.innerHTML), 'plain line<br>next');
  await waitForSave(page, 'n', { includes: ['- [x] inner task'] });
  await page.closeAll();
});

test('⌥↵ opens the link at the caret; the menu key offers its menu', async () => {
  const page = await openPage({ host: HOST, notes: NOTES });
  await page.click(`${at('c')} .ProseMirror a`);
  await clearCalls(page);
  await page.keyboard.press('Alt+Enter');
  await waitForCall(page, 'open_url', { url: 'https://example.com/page' });
  assert.equal(await page.$eval(`${at('c')} .ProseMirror`, (p) => p.textContent), 'See the site now.', 'no line break typed');

  // A menu asked for from the keyboard comes to the editor, not the link.
  await page.$eval(`${at('c')} .ProseMirror`, (editor) =>
    editor.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 0 })));
  await waitForCall(page, 'show_link_menu');
  // Off a link, Alt+Enter is left alone.
  await page.keyboard.press('End');
  await clearCalls(page);
  await page.keyboard.press('Alt+Enter');
  await settle(page);
  assert.deepEqual(await argsOf(page, 'open_url'), []);
  await page.closeAll();
});

test('the colour menu: named, checked, Home and End, the choice read back on the button', async () => {
  const page = await openPage({ host: HOST, notes: [card('m', '---\ncolor: mint\n---\n# Minty')] });
  const dot = `${at('m')} .color-dot`;
  assert.equal(await page.getAttribute(dot, 'aria-label'), 'Card color: Mint');
  await page.focus(dot);
  await page.keyboard.press('Enter');
  assert.equal(await page.getAttribute(dot, 'aria-expanded'), 'true');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Mint');
  assert.deepEqual(await page.$$eval(`${at('m')} [role="menuitemradio"][aria-checked="true"]`, (s) => s.map((x) => x.dataset.swatch)), ['mint']);
  await page.keyboard.press('End');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.swatch), 'lavender');
  await page.keyboard.press('Home');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.swatch), '');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Enter');
  await waitForSave(page, 'm', { includes: ['color: rose'] });
  assert.equal(await page.getAttribute(dot, 'aria-label'), 'Card color: Rose');
  assert.equal(await page.getAttribute(dot, 'aria-expanded'), 'false');
  assert.equal(await focused(page), 'm:color-dot');
  await page.closeAll();
});

test('the arrow keys go from tab to tab and from theme to theme, one stop of Tab each', async () => {
  const page = await openPage({ host: handlers(`set_theme: (a) => ({ shortcut: 'Alt+Cmd+KeyN', theme: a.theme, offsetX: 0 }),`), notes: NOTES });
  await page.focus('#tab-today');
  await page.keyboard.press('ArrowRight');
  assert.equal(await focused(page), 'tab-someday');
  assert.deepEqual(await page.$$eval('.tab', (tabs) => tabs.map((t) => [t.getAttribute('aria-selected'), t.tabIndex])), [['false', -1], ['true', 0]]);
  assert.equal(await page.isVisible(at('s')), true);
  await page.keyboard.press('Home');
  assert.equal(await page.getAttribute('#tab-today', 'aria-selected'), 'true');

  // Opening the settings takes the focus in; closing gives it back.
  await page.keyboard.press('Control+,');
  assert.equal(await focused(page), 'shortcut');
  await page.keyboard.press('Tab');
  await page.keyboard.press('ArrowLeft');
  await waitForCall(page, 'set_theme', { theme: 'dark' });
  assert.deepEqual(await page.$$eval('#theme [role="radio"]', (r) => r.map((b) => [b.getAttribute('aria-checked'), b.tabIndex])),
    [['false', -1], ['false', -1], ['true', 0]]);
  await page.keyboard.press('Escape');
  assert.equal(await focused(page), 'tab-today');
  await page.closeAll();
});

test('the focus comes into a card drawn without its editor, and its checkboxes tick through one; a card not drawn yet reads as its text', async () => {
  const far = Array.from({ length: 30 }, (_, n) => card(`f${n}`, `# Far ${n}\n\n- [ ] task ${n}`));
  const page = await openPage({ host: HOST, notes: far, arrive: false });
  // A card not drawn yet is still named and described by its text.
  const description = (id) => page.$eval(at(id), (article) => {
    const by = article.getAttribute('aria-describedby');
    return by && document.getElementById(by).textContent;
  });
  assert.equal(await page.$eval(at('f29'), (article) => article.classList.contains('undrawn')), true);
  assert.equal(await page.getAttribute(at('f29'), 'aria-label'), 'Card: Far 29');
  // (described after the board's first frame)
  await page.waitForFunction((selector) => document.querySelector(selector).hasAttribute('aria-describedby'), at('f29'));
  assert.equal(await description('f29'), '- [ ] task 29');

  const body = `${at('f1')} .note-static`;
  assert.equal(await page.getAttribute(body, 'role'), 'textbox');
  assert.equal(await page.getAttribute(body, 'aria-label'), 'Tasks');
  assert.equal(await page.getAttribute(`${body} input`, 'aria-label'), 'task 1');
  assert.equal(await page.getAttribute(`${body} input`, 'tabindex'), '-1');
  assert.equal(await page.getAttribute(at('f1'), 'aria-label'), 'Card: Far 1');
  // A screen reader's click on a checkbox (the user not in the board yet).
  await page.$eval(`${at('f2')} .note-static input`, (box) => box.click());
  await waitForSave(page, 'f2', { includes: ['- [x] task 2'] });

  await page.focus(`${at('f1')} .color-dot`);
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), 'f1:body');
  assert.ok(await page.$(`${at('f1')} .ProseMirror[contenteditable="true"]`), 'the editor was built');

  await page.closeAll();
});

test('⌘+, ⌘- and ⌘0 step the zoom through the host and say where it stands', async () => {
  const page = await openPage({ host: HOST, notes: NOTES });
  await page.keyboard.press('Control+Equal');
  await waitForCall(page, 'set_zoom', { zoom: 1.1 });
  await announced(page, 'Zoom 110%');
  await page.keyboard.press('Control+Minus');
  await page.keyboard.press('Control+Minus');
  await waitForCall(page, 'set_zoom', { zoom: 0.9 });
  await page.keyboard.press('Control+0');
  await announced(page, 'Zoom 100%');
  assert.deepEqual((await argsOf(page, 'set_zoom')).map((a) => a.zoom), [1.1, 1, 0.9, 1]);
  await page.closeAll();
});
