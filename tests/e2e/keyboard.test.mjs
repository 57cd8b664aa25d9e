// A day's work with the keyboard alone, through real X key events: the
// pointer never comes near the panel. A new task list, its tasks typed and
// one ticked, the card reordered, folded, coloured, sent to Someday and
// back, a search and a setting, each checked in the files the program
// writes and in where the focus landed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { activatePanel, startDesktop, startProgram, waitFor } from './desktop.mjs';

describe('a day without the pointer', () => {
  let desktop;
  let app;
  const notes = (list) => join(desktop.dataFolder, 'notes', list);

  before(async () => {
    desktop = await startDesktop();
    await mkdir(notes('today'), { recursive: true });
    await writeFile(join(notes('today'), 'errands.md'), '# Errands\n\nPost the letter.\n');
    await writeFile(join(notes('today'), 'groceries.md'), '# Groceries\n\n- [ ] milk\n');
    // Wherever the pointer is, it is not over the panel.
    await desktop.x('xdotool', 'mousemove', '--sync', 0, 0);
    app = await startProgram(desktop);
    await waitFor(() => app.driver.executeScript(`return document.body.dataset.board === 'ready'`), { message: 'the board' });
    await activatePanel(desktop);
    await waitFor(() => app.driver.executeScript('return document.hasFocus()'), { message: 'the page to have the focus' });
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  const keys = (...names) => desktop.x('xdotool', 'key', '--delay', 40, ...names);
  const type = (text) => desktop.x('xdotool', 'type', '--delay', 40, text);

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

  // The file of the card whose first line is `# title`, in either list.
  async function cardFile(title) {
    for (const list of ['today', 'someday']) {
      for (const name of await readdir(notes(list)).catch(() => [])) {
        const text = await readFile(join(notes(list), name), 'utf8').catch(() => '');
        if (text.split('\n').includes(`# ${title}`)) return { list, id: name.replace(/\.md$/, ''), text };
      }
    }
    return null;
  }
  const fileWhere = (title, check, message) =>
    waitFor(async () => {
      const file = await cardFile(title);
      return file && check(file) && file;
    }, { message, timeout: 10000 });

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
    await fileWhere('Chores', ({ text }) => text.includes('- [ ] sweep the floor\n- [x] wash the dishes'), 'the tasks saved');
  });

  test('the card moves down its list and back up, keeping the focus', async () => {
    await keys('Up', 'Up');
    await focusIs('Chores: title');
    assert.deepEqual((await todayOrder())[0], 'Chores');
    await keys('ctrl+shift+Down');
    await waitFor(async () => (await todayOrder())[1] === 'Chores', { message: 'the card one down' });
    const { id } = await cardFile('Chores');
    await waitFor(async () => JSON.parse(await readFile(join(desktop.dataFolder, 'order.json'), 'utf8')).today.indexOf(id) === 1,
      { message: 'the order stored' });
    assert.equal(await focus(), 'Chores: title');
    await keys('ctrl+shift+Up');
    await waitFor(async () => (await todayOrder())[0] === 'Chores', { message: 'the card back on top' });
    assert.equal(await focus(), 'Chores: title');
  });

  test('the card folds and unfolds from its title', async () => {
    await keys('ctrl+Up');
    await fileWhere('Chores', ({ text }) => text.includes('collapsed: true'), 'the card folded');
    await keys('ctrl+Down');
    await fileWhere('Chores', ({ text }) => !text.includes('collapsed'), 'the card unfolded');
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
    await fileWhere('Chores', ({ text }) => text.includes('color: mint'), 'the colour saved');
    await focusIs('Chores: color');
    await keys('shift+Tab');
    await focusIs('Chores: title');
  });

  test('the card goes to Someday and comes back', async () => {
    await keys('ctrl+shift+2');
    await fileWhere('Chores', ({ list }) => list === 'someday', 'the card in Someday');
    // The focus went on to the card that took its place.
    assert.match(await focus(), /^(Errands|Groceries): title$/);
    await keys('ctrl+2');
    await focusIs('app');
    await keys('Tab');
    await focusIs('Chores: title');
    await keys('ctrl+shift+1');
    await fileWhere('Chores', ({ list }) => list === 'today', 'the card back in Today');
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
