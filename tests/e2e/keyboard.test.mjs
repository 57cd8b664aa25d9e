// A day's work with the keyboard alone, through real X key events: the
// pointer never comes near the panel. A new task list, its tasks typed and
// one ticked, the card reordered, folded, coloured, sent to Someday and
// back, a search and a setting, each checked in the files the program
// writes and in where the focus landed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { activatePanel, panelWindow, startDesktop, startProgram, waitFor } from './desktop.mjs';
import { caretAtEnd } from './board.mjs';
import { openedSoFar, recordOpens } from './support/opener.mjs';

// The file of the card whose first line is `# title`, in either list of
// the notes folder `notes`.
async function cardFile(notes, title) {
  for (const list of ['today', 'someday']) {
    for (const name of await readdir(join(notes, list)).catch(() => [])) {
      const text = await readFile(join(notes, list, name), 'utf8').catch(() => '');
      if (text.split('\n').includes(`# ${title}`)) return { list, id: name.replace(/\.md$/, ''), text };
    }
  }
  return null;
}

const fileWhere = (notes, title, check, message) =>
  waitFor(async () => {
    const file = await cardFile(notes, title);
    return file && check(file) && file;
  }, { message, timeout: 10000 });

const pressKeys = (desktop, ...names) => desktop.x('xdotool', 'key', '--delay', 40, ...names);
const typeText = (desktop, text) => desktop.x('xdotool', 'type', '--delay', 40, text);

// Starts the program on the cards of `lists` ({ list: { id: text } }, in
// that order) with the pointer away from the panel, the page holding the
// keyboard.
async function startWithoutPointer(desktop, lists) {
  for (const [list, cards] of Object.entries(lists)) {
    await mkdir(join(desktop.dataFolder, 'notes', list), { recursive: true });
    for (const [id, text] of Object.entries(cards)) await writeFile(join(desktop.dataFolder, 'notes', list, `${id}.md`), text);
  }
  const order = Object.fromEntries(Object.entries(lists).map(([list, cards]) => [list, Object.keys(cards)]));
  await writeFile(join(desktop.dataFolder, 'order.json'), JSON.stringify({ today: [], someday: [], ...order }));
  await desktop.x('xdotool', 'mousemove', '--sync', 0, 0);
  const app = await startProgram(desktop);
  await waitFor(() => app.driver.executeScript(`return document.body.dataset.board === 'ready'`), { message: 'the board' });
  await activatePanel(desktop);
  await waitFor(() => app.driver.executeScript('return document.hasFocus()'), { message: 'the page to have the focus' });
  return app;
}

describe('a day without the pointer', () => {
  let desktop;
  let app;
  const notesFolder = () => join(desktop.dataFolder, 'notes');

  before(async () => {
    desktop = await startDesktop();
    app = await startWithoutPointer(desktop, {
      today: { errands: '# Errands\n\nPost the letter.\n', groceries: '# Groceries\n\n- [ ] milk\n' },
    });
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  const keys = (...names) => pressKeys(desktop, ...names);
  const type = (text) => typeText(desktop, text);

  // Where the focus is, as the page knows it: the card and its part, or
  // the focused control's id or name.
  const focus = () => app.driver.executeScript(`
    const active = document.activeElement;
    const card = active.closest('article.card');
    if (card) {
      const part = active.classList.contains('card-title') ? 'title'
        : active.classList.contains('color-dot') ? 'color' : active.closest('.palette') ? 'swatch ' + active.dataset.swatch
        : active.closest('.note-body') ? 'body' : active.className;
      return card.querySelector('.card-title').textContent + ': ' + part;
    }
    return active.id || active.getAttribute('aria-label') || active.tagName;`);
  const focusIs = (wanted) => waitFor(async () => (await focus()) === wanted, { message: `the focus on ${wanted}` });

  const cardFileOf = (title) => cardFile(notesFolder(), title);
  const fileOf = (title, check, message) => fileWhere(notesFolder(), title, check, message);

  const todayOrder = () => app.driver.executeScript(
    `return [...document.querySelectorAll('#list-today > article')].map((card) => card.querySelector('.card-title').textContent)`);

  test('a new task list: its title and tasks typed, one ticked', async () => {
    await keys('ctrl+l');
    await focusIs(': title');
    await type('Chores');
    await keys('Return');
    await focusIs('Chores: body');
    await type('sweep the floor');
    await keys('Return');
    await type('wash the dishes');
    await keys('ctrl+Return');
    await fileOf('Chores', ({ text }) => text.includes('- [ ] sweep the floor\n- [x] wash the dishes'), 'the tasks saved');
  });

  test('the card moves down its list and back up, keeping the focus', async () => {
    await keys('Up', 'Up');
    await focusIs('Chores: title');
    assert.deepEqual((await todayOrder())[0], 'Chores');
    await keys('ctrl+shift+Down');
    await waitFor(async () => (await todayOrder())[1] === 'Chores', { message: 'the card one down' });
    const { id } = await cardFileOf('Chores');
    await waitFor(async () => JSON.parse(await readFile(join(desktop.dataFolder, 'order.json'), 'utf8')).today.indexOf(id) === 1,
      { message: 'the order stored' });
    assert.equal(await focus(), 'Chores: title');
    await keys('ctrl+shift+Up');
    await waitFor(async () => (await todayOrder())[0] === 'Chores', { message: 'the card back on top' });
    assert.equal(await focus(), 'Chores: title');
  });

  test('the card folds and unfolds from its title', async () => {
    await keys('ctrl+Up');
    await fileOf('Chores', ({ text }) => text.includes('collapsed: true'), 'the card folded');
    await keys('ctrl+Down');
    await fileOf('Chores', ({ text }) => !text.includes('collapsed'), 'the card unfolded');
    assert.equal(await focus(), 'Chores: title');
  });

  test('a colour picked from the card’s colour menu', async () => {
    await keys('Tab');
    await focusIs('Chores: color');
    await keys('Return');
    await focusIs('Chores: swatch ');
    await keys('Right', 'Right', 'Right', 'Right');
    await focusIs('Chores: swatch mint');
    await keys('Return');
    await fileOf('Chores', ({ text }) => text.includes('color: mint'), 'the colour saved');
    await focusIs('Chores: color');
    await keys('shift+Tab');
    await focusIs('Chores: title');
  });

  test('the card goes to Someday and comes back', async () => {
    await keys('ctrl+shift+2');
    await fileOf('Chores', ({ list }) => list === 'someday', 'the card in Someday');
    // The focus went on to the card that took its place.
    assert.match(await focus(), /^(Errands|Groceries): title$/);
    await keys('ctrl+2');
    await focusIs('app');
    await keys('Tab');
    await focusIs('Chores: title');
    await keys('ctrl+shift+1');
    await fileOf('Chores', ({ list }) => list === 'today', 'the card back in Today');
    await focusIs('app');
    await keys('ctrl+1');
    await waitFor(async () => (await todayOrder())[0] === 'Chores', { message: 'the card on top of Today' });
  });

  test('a search finds the card, Esc ends it', async () => {
    await keys('ctrl+k');
    await focusIs('search');
    await type('dishes');
    const shown = () => app.driver.executeScript(
      `return [...document.querySelectorAll('#cards article:not([hidden])')].map((card) => card.querySelector('.card-title').textContent)`);
    await waitFor(async () => (await shown()).join() === 'Chores', { message: 'only the matching card' });
    await keys('Escape');
    await focusIs('search-btn');
    assert.equal((await shown()).length, 3);
  });

  test('a setting changed in the settings view', async () => {
    await keys('ctrl+comma');
    await focusIs('shortcut');
    await keys('Tab');
    await focusIs('System');
    await keys('Right');
    await focusIs('Light');
    await waitFor(async () => JSON.parse(await readFile(join(desktop.dataFolder, 'settings.json'), 'utf8')).theme === 'light',
      { message: 'the theme stored' });
    await keys('Escape');
    await focusIs('search-btn');
  });
});

// The rest of what the pointer does, from real keys in the real program:
// links, the bar's moves and menu, and tasks carried between cards.
describe('the pointer’s other actions from the keyboard', () => {
  let desktop;
  let app;
  const notesFolder = () => join(desktop.dataFolder, 'notes');
  const keys = (...names) => pressKeys(desktop, ...names);
  const page = (script) => app.driver.executeScript(script);

  before(async () => {
    desktop = await startDesktop();
    await recordOpens(desktop);
    app = await startWithoutPointer(desktop, {
      today: {
        reading: '# Reading\n\nSee the [site](https://example.com/page) now.\n',
        one: '# One\n\n- [ ] alpha\n- [x] beta\n',
        two: '# Two\n\n- [ ] gamma\n',
      },
      someday: { there: '# There\n\n- [ ] delta\n' },
    });
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  test('⌥↵ opens the link at the caret, and the menu key its menu, whose Open opens it too', async () => {
    await caretAtEnd(app.driver, 'reading', 'title');
    // Into the body, and on into the link's text.
    await keys('Return', ...Array(10).fill('Right'));
    await keys('alt+Return');
    assert.deepEqual(await openedSoFar(desktop), ['https://example.com/page\0']);
    assert.equal(await page(`return document.querySelector('[data-id="reading"] .ProseMirror').textContent`), 'See the site now.');
    await keys('Menu');
    // The menu's first item is Open.
    await keys('Down', 'Return');
    await waitFor(async () => (await openedSoFar(desktop)).length === 2, { message: 'the link opened from its menu' });
  });

  test('⌥⇧ and the arrows move the bar and the panel, ⌥⇧Home brings both home', async () => {
    const home = await panelWindow(desktop);
    const barTop = () => page(`return Math.round(document.getElementById('bar').getBoundingClientRect().top)`);
    const top = await barTop();
    await page(`document.getElementById('tab-today').focus()`);
    await keys('alt+shift+Down', 'alt+shift+Down');
    await waitFor(async () => (await barTop()) === top + 64, { message: 'the bar two steps down' });
    await keys('alt+shift+Left');
    await waitFor(async () => (await panelWindow(desktop)).x === home.x - 32, { message: 'the panel a step left' });
    await waitFor(async () => JSON.parse(await readFile(join(desktop.dataFolder, 'settings.json'), 'utf8')).offsetX === 32,
      { message: 'the offset stored' });
    await keys('alt+shift+Home');
    await waitFor(async () => (await panelWindow(desktop)).x === home.x && (await barTop()) === top, { message: 'both home' });
  });

  test('⌘⇧↓ carries a task past its card’s last row into the next task card, ⌥⌘⇧2 into Someday’s', async () => {
    // From the title into the body, down to its last row.
    await caretAtEnd(app.driver, 'one', 'title');
    await keys('Return', 'Down', 'End', 'ctrl+shift+Down');
    await fileWhere(notesFolder(), 'Two', ({ text }) => text.includes('- [x] beta\n- [ ] gamma'), 'beta at the top of Two');
    await fileWhere(notesFolder(), 'One', ({ text }) => !text.includes('beta'), 'beta gone from One');
    await keys('ctrl+alt+shift+2');
    await fileWhere(notesFolder(), 'There', ({ text }) => text.includes('- [x] beta\n- [ ] delta'), 'beta at the top of There');
    assert.equal(await page(`return document.getElementById('view-name').textContent`), 'Someday');
  });
});
