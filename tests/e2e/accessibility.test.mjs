// The real program as a screen reader meets it: its accessibility tree read
// over AT-SPI from another process. Every control that takes the focus or
// is acted on has a name, the states a screen reader announces (the list
// shown, a task's tick, a card folded) follow the page as it changes, and
// what a key did where no focus moves to say it is announced.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { chmod, mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { activatePanel, call, launcherBoundByFileModes, startDesktop, startProgram, waitFor } from './desktop.mjs';
import { accessibleTree, flatten, listenForAnnouncements, nodesWith, unnamed } from './support/accessibility.mjs';

const CARDS = {
  today: {
    chores: '# Chores\n\n- [ ] sweep the floor\n- [x] wash the dishes\n- [ ] \n',
    links: '# Reading\n\nThe [manual](https://example.com/manual) and *more*.\n',
    folded: '---\ncollapsed: true\n---\n# Folded away\n\nHidden text.\n',
    untitled: '\nJust a line without a title.\n',
  },
  someday: { later: '# Later\n\nOne day.\n' },
};

// A desktop read over AT-SPI, the cards of `lists` ({ list: { id: text } })
// in its notes folder in the order given, and the program's board shown on
// it. unreadable: lists whose folder nobody may read, with the program bound
// by the folders' modes as a user other than root is.
async function showBoard(lists, { unreadable = [] } = {}) {
  const desktop = await startDesktop({ accessible: true });
  for (const [list, cards] of Object.entries(lists)) {
    const folder = join(desktop.dataFolder, 'notes', list);
    await mkdir(folder, { recursive: true });
    for (const [id, text] of Object.entries(cards)) await writeFile(join(folder, `${id}.md`), text);
  }
  const order = Object.fromEntries(Object.entries(lists).map(([list, cards]) => [list, Object.keys(cards)]));
  await writeFile(join(desktop.dataFolder, 'order.json'), JSON.stringify({ today: [], someday: [], ...order }));
  for (const list of unreadable) await chmod(join(desktop.dataFolder, 'notes', list), 0o000);
  const app = await startProgram(desktop, unreadable.length ? { binary: await launcherBoundByFileModes(desktop) } : {});
  await waitFor(() => app.driver.executeScript(`return document.body.dataset.board === 'ready'`), { message: 'the board' });
  await activatePanel(desktop);
  return { desktop, app };
}

// Reads the tree until `check` finds what it wants in it (the page tells
// the bus about changes a moment after it makes them).
const treeWhereOn = (desktop, check, message) =>
  waitFor(async () => {
    const tree = await accessibleTree(desktop);
    return check(tree) && tree;
  }, { message, timeout: 20000, interval: 200 });

const unnamedPaths = (tree) => unnamed(tree).map((node) => node.path.join(' > '));

describe('the accessibility tree over AT-SPI', () => {
  let desktop;
  let app;

  before(async () => {
    ({ desktop, app } = await showBoard(CARDS));
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  const page = (script, ...args) => app.driver.executeScript(script, ...args);

  const treeWhere = (check, message) => treeWhereOn(desktop, check, message);

  const selectedTabs = (tree) => nodesWith(tree, 'page tab').filter((tab) => tab.states.includes('selected')).map((tab) => tab.name);
  const checkbox = (tree, name) => nodesWith(tree, 'check box', name)[0];
  const grips = (tree) => nodesWith(tree, 'push button', 'Card body').map((grip) => grip.states);

  test('every focusable or interactive node has a name, on the board and in the settings view', async () => {
    const board = await treeWhere((tree) => nodesWith(tree, 'check box').length >= 3, 'the cards in the tree');
    assert.deepEqual(unnamedPaths(board), []);
    const headings = flatten(board).filter((node) => node.role === 'heading' && node.level === '1');
    assert.equal(headings.length, 1, 'one level-one heading');
    assert.equal(headings[0].name, 'Today');

    // Each card is a group named by its title, its fields named too.
    for (const name of ['Card: Chores', 'Card: Reading', 'Card: Folded away', 'Untitled card']) {
      assert.equal(flatten(board).filter((node) => node.name === name).length, 1, name);
    }
    const titles = nodesWith(board, 'entry', 'Title');
    assert.ok(titles.length >= 4 && titles.every((title) => !title.states.includes('multi-line')), 'one-line title fields');
    assert.ok(flatten(board).some((node) => node.name === 'Tasks' && node.states.includes('multi-line')), 'a task body');
    assert.ok(nodesWith(board, 'push button', 'Card color: Default').length >= 4, 'the colour buttons');

    await page(`document.getElementById('app').dispatchEvent(new KeyboardEvent('keydown', { key: ',', code: 'Comma', ctrlKey: true, bubbles: true }))`);
    const settings = await treeWhere((tree) => nodesWith(tree, 'radio button').length === 3, 'the settings view');
    assert.deepEqual(unnamedPaths(settings), []);
    assert.ok(flatten(settings).some((node) => node.role === 'push button' && node.name.startsWith('Global shortcut')));
    assert.deepEqual(nodesWith(settings, 'radio button').filter((r) => r.states.includes('checked')).map((r) => r.name), ['System']);
    await page(`document.getElementById('back').click()`);
    await treeWhere((tree) => nodesWith(tree, 'page tab').length === 2, 'the lists again');
  });

  test('the list shown, a task ticked and a card folded read as they change', async () => {
    let tree = await treeWhere((t) => selectedTabs(t).length === 1, 'a selected tab');
    assert.deepEqual(selectedTabs(tree), ['Today']);
    assert.equal(checkbox(tree, 'sweep the floor').states.includes('checked'), false);
    assert.equal(checkbox(tree, 'wash the dishes').states.includes('checked'), true);
    assert.ok(checkbox(tree, 'Empty task'), 'an empty task says so');
    assert.deepEqual(grips(tree).map((states) => states.includes('expanded')).sort(), [false, true, true, true]);

    await page(`document.querySelector('[data-id="chores"] li[data-checked="false"] input').click()`);
    tree = await treeWhere((t) => checkbox(t, 'sweep the floor')?.states.includes('checked'), 'the task ticked');

    await page(`document.querySelector('[data-id="chores"] .card-grip').click()`);
    tree = await treeWhere((t) => grips(t).filter((states) => !states.includes('expanded')).length === 2, 'the card folded');

    await page(`document.getElementById('tab-someday').click()`);
    tree = await treeWhere((t) => selectedTabs(t)[0] === 'Someday', 'Someday selected');
    assert.ok(flatten(tree).some((node) => node.name === 'Card: Later'));
    assert.deepEqual(unnamedPaths(tree), []);
  });
});

describe('a long list: a sync conflict\'s note at the top, a card far down not drawn yet', () => {
  let desktop;
  let app;

  before(async () => {
    const copy = '---\nconflict-of: filler-0\nconflict-at: 2024-12-17T12:06:05Z\n---\n# Filler 0\n\nThe other words.\n';
    const fillers = Array.from({ length: 60 }, (_, n) => [`filler-${n}`, `# Filler ${n}\n\nA line to fill the list.\n`]);
    const today = Object.fromEntries([['copy', copy], ...fillers]);
    today.far = '# Far away\n\nRead me even so.\n';
    ({ desktop, app } = await showBoard({ today }));
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  test('the note of a card kept from a sync conflict is named, and its link and Dismiss are buttons that take the focus', async () => {
    const tree = await treeWhereOn(desktop, (found) => nodesWith(found, 'push button', 'Dismiss the conflict note').length,
      'the conflict note in the tree');
    const [note] = flatten(tree).filter((node) => node.name === 'Sync conflict');
    assert.ok(note, 'the note is named');
    assert.ok(!['section', 'panel', 'paragraph'].includes(note.role), `a note's role, not ${note.role}`);
    for (const name of ['"Filler 0"', 'Dismiss the conflict note']) {
      assert.ok(nodesWith(tree, 'push button', name)[0]?.states.includes('focusable'), name);
    }
    assert.deepEqual(unnamedPaths(tree), []);
  });

  test('a far card is read by its name and its text', async () => {
    assert.equal(await app.driver.executeScript(`return document.querySelector('[data-id="far"]').classList.contains('undrawn')`), true);
    // (described a moment after the board's first frame)
    const far = await waitFor(async () => flatten(await accessibleTree(desktop)).find((node) => node.name === 'Card: Far away' && node.description),
      { message: 'the far card in the tree, described', timeout: 20000, interval: 200 });
    assert.match(far.description, /Read me even so\./);
    assert.deepEqual(unnamedPaths(await accessibleTree(desktop)), []);
  });

  test('with a screen reader running, cards scrolled out of sight keep their text', async () => {
    await desktop.x('gdbus', 'call', '--session', '--dest', 'org.a11y.Bus', '--object-path', '/org/a11y/bus',
      '--method', 'org.freedesktop.DBus.Properties.Set', 'org.a11y.Status', 'ScreenReaderEnabled', '<true>');
    await app.driver.executeScript(`document.querySelector('[data-id="far"]').scrollIntoView()`);
    const tree = await treeWhereOn(desktop, (found) => nodesWith(found, 'entry', 'Title').some((title) => title.text === 'Filler 1'),
      'the title of a card at the top, read');
    assert.match(nodesWith(tree, 'entry', 'Note').map((body) => body.text).join('|'), /A line to fill the list\./);
    assert.deepEqual(unnamedPaths(tree), []);
  });
});

describe('what a key did is said, and the panel’s notices and menus are named', () => {
  const huge = `# Huge log\n\n${Array.from({ length: 8000 }, (_, n) => `line ${n} of a pasted log`).join('\n')}\n`;
  let desktop;
  let app;
  let said;
  const notes = (list) => join(desktop.dataFolder, 'notes', list);

  before(async () => {
    ({ desktop, app } = await showBoard({
      today: { chores: '# Chores\n\n- [ ] sweep\n- [ ] dust\n', other: '# Other\n\nText.\n', huge },
      someday: { later: '# Later\n\nOne day.\n' },
    }, { unreadable: ['someday'] }));
    await waitFor(() => app.driver.executeScript('return document.hasFocus()'), { message: 'the page to have the focus' });
    ({ said } = listenForAnnouncements(desktop));
    // The registry tells the program about the listener a moment later.
    await waitFor(async () => {
      await call(app.driver, 'announce', { text: 'Listening' });
      return said.includes('Listening');
    }, { message: 'the first announcement heard', interval: 300 });
  });

  after(async () => {
    for (const list of ['today', 'someday']) await chmod(notes(list), 0o755).catch(() => {});
    await app?.stop();
    await desktop?.stop();
  });

  const page = (script, ...args) => app.driver.executeScript(script, ...args);
  const keys = (...names) => desktop.x('xdotool', 'key', '--delay', 40, ...names);
  const type = (text) => desktop.x('xdotool', 'type', '--delay', 40, text);
  const focused = () => page(`const a = document.activeElement; return a.id || a.textContent.slice(0, 40);`);
  const titleOf = (id) => `document.querySelector('[data-id="${id}"] .card-title')`;
  const focusTitle = (id) => page(`${titleOf(id)}.focus(); getSelection().selectAllChildren(${titleOf(id)}); getSelection().collapseToEnd();`);

  // Does `act` and waits until a screen reader hears `text`.
  async function says(text, act) {
    const from = said.length;
    await act();
    await waitFor(() => said.slice(from).includes(text), { message: `"${text}" said; heard ${JSON.stringify(said.slice(from))}` });
  }

  test('the notes folder’s notice is named, and Try Again keeps the focus or gives it to the board, saying why', async () => {
    const tree = await treeWhereOn(desktop, (found) => nodesWith(found, 'push button', 'Try Again').length, 'the notice in the tree');
    assert.deepEqual(unnamedPaths(tree), []);
    await page(`[...document.querySelectorAll('.folder-problem button')].find((b) => b.textContent === 'Try Again').focus()`);
    await says('Still: Cannot read the notes folder: Permission denied', () => keys('Return'));
    assert.equal(await focused(), 'Try Again');
    await chmod(notes('someday'), 0o755);
    await says('The notes folder can be read again', () => keys('Return'));
    assert.equal(await focused(), 'app');
  });

  test('what the keys do to a card is said', async () => {
    await focusTitle('chores');
    await says('Card folded', () => keys('ctrl+Up'));
    await says('Card unfolded', () => keys('ctrl+Down'));
    await says('Moved down, 2 of 3', () => keys('ctrl+shift+Down'));
    await keys('Return');
    await says('Task checked', () => keys('ctrl+Return'));
    await says('Moved to Someday', () => keys('ctrl+shift+2'));
    await keys('ctrl+n');
    await waitFor(async () => (await page(`return document.activeElement.classList.contains('card-title')`)), { message: 'a new card' });
    await says('Card deleted', () => keys('BackSpace'));
    await keys('ctrl+k');
    await says('1 card found', () => type('Other'));
    await keys('Escape');
  });

  test('a card that cannot be saved says so, and again once it is saved', async () => {
    await chmod(notes('today'), 0o555);
    await focusTitle('other');
    await type(' notes');
    await says('Not saved: Permission denied', () => keys('Tab'));
    assert.deepEqual(unnamedPaths(await accessibleTree(desktop)), []);
    await chmod(notes('today'), 0o755);
    await says('Saved: Other notes', async () => {});
  });

  test('every control is named by the large card’s notice, in an open colour menu, in search and in the bar’s menu', async () => {
    let tree = await treeWhereOn(desktop, (found) => nodesWith(found, 'push button', 'Edit Here').length, 'the large card’s notice');
    assert.deepEqual(unnamedPaths(tree), []);

    await focusTitle('other');
    await keys('Tab', 'Return');
    tree = await treeWhereOn(desktop, (found) => nodesWith(found, 'radio menu item').length === 8, 'the colour menu');
    assert.deepEqual(unnamedPaths(tree), []);
    assert.deepEqual(nodesWith(tree, 'radio menu item').filter((item) => item.states.includes('checked')).map((item) => item.name), ['Default']);
    assert.ok(nodesWith(tree, 'push button', 'Card color: Default')[0].states.includes('expanded'));
    await keys('Escape');

    await keys('ctrl+k');
    tree = await treeWhereOn(desktop, (found) => nodesWith(found, 'entry', 'Search cards').length, 'the search field');
    assert.deepEqual(unnamedPaths(tree), []);
    await keys('Escape');

    // The menu key on the bar opens the bar's menu, as a right click does.
    await page(`document.getElementById('tab-today').focus()`);
    await keys('Menu');
    tree = await treeWhereOn(desktop, (found) => nodesWith(found, 'menu item', 'Quit').length, 'the bar’s menu');
    assert.deepEqual(unnamedPaths(tree), []);
    await keys('Escape');
  });
});
