// Drag and drop in real Chromium with real pointer events: reordering cards,
// dropping a card on the other list's tab, and dragging task rows inside a
// card and into another card.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { card as at } from './support/helpers.js';
import { startBrowser } from './support/page.js';
import { box, argsOf, drag, classSeen, handlers, openSettled as openPage, waitForCall, waitForSave, watchClass } from './support/host-events.js';

after(async () => (await startBrowser()).close());

const card = (id, content, list = 'today') => ({ id, list, content, updated: 1 });
const THREE = [card('a', '# A\n\nalpha'), card('b', '# B\n\nbeta'), card('c', '# C\n\ngamma'), card('s', '# S', 'someday')];

async function gripOf(page, id) {
  const grip = await box(page, `${at(id)} .card-grip`);
  return { x: grip.x + grip.width / 2, y: grip.y + grip.height / 2 };
}

const order = (page, list) => page.$$eval(`#list-${list} > *`, (children) => children.map((c) => c.dataset.id ?? c.className));
const settled = (page) => page.waitForFunction(() => !document.querySelector('.lifted, .drop-slot'));

test('dragging a card by its grip reorders the list and sends the order', async () => {
  const page = await openPage({ host: handlers('set_order: () => null,'), notes: THREE });
  const from = await gripOf(page, 'c');
  const first = await box(page, at('a'));
  await drag(page, from, { x: from.x, y: first.y + 30 }, {
    hold: async () => {
      assert.equal(await page.$eval(at('c'), (c) => [c.classList.contains('lifted'), c.parentElement === document.body].join()), 'true,true');
      assert.equal(await page.$eval('body', (b) => b.classList.contains('dragging')), true);
      assert.deepEqual(await order(page, 'today'), ['drop-slot', 'a', 'b']);
    },
  });
  await waitForCall(page, 'set_order', { list: 'today', ids: ['c', 'a', 'b'] });
  await settled(page);
  assert.deepEqual(await order(page, 'today'), ['c', 'a', 'b']);
  assert.equal(await page.$eval(at('c'), (c) => c.getAttribute('style') ?? ''), '');
  assert.equal(await page.$eval('body', (b) => b.classList.contains('dragging')), false);
  assert.deepEqual(page.errors, []);
  await page.closeAll();
});

test('a card dropped back at its place sends nothing; a small move is a click that folds', async () => {
  const page = await openPage({ host: handlers('set_order: () => null,'), notes: THREE });
  const from = await gripOf(page, 'b');
  await drag(page, from, { x: from.x, y: from.y + 60 }, { steps: 8, hold: () => page.mouse.move(from.x, from.y + 2, { steps: 8 }) });
  await settled(page);
  assert.deepEqual(await order(page, 'today'), ['a', 'b', 'c']);
  assert.deepEqual(await argsOf(page, 'set_order'), []);
  assert.equal(await page.$eval(at('b'), (c) => c.classList.contains('collapsed')), false, 'the click after a drag is swallowed');

  const cases = [{ travel: 6, folds: false }, { travel: 5, folds: true }];
  for (const { travel, folds } of cases) {
    const grip = await gripOf(page, 'a');
    await drag(page, grip, { x: grip.x, y: grip.y + travel }, { steps: 1 });
    await settled(page);
    await page.waitForFunction(() => !document.querySelector('.folding'));
    assert.equal(await page.$eval(at('a'), (c) => c.classList.contains('collapsed')), folds, `${travel} px`);
  }
  // The title takes the press: no card drag from there.
  const title = await box(page, `${at('c')} .card-title`);
  await drag(page, { x: title.x + 20, y: title.y + 5 }, { x: title.x + 20, y: title.y - 150 });
  assert.equal(await page.$$eval('.lifted', (l) => l.length), 0);
  assert.deepEqual(await order(page, 'today'), ['a', 'b', 'c']);
  assert.deepEqual(await argsOf(page, 'set_order'), []);
  await page.closeAll();
});

test('a card dropped in the band below the bar moves to the other list', async () => {
  const page = await openPage({ host: handlers('move_note: () => null,'), notes: THREE });
  const from = await gripOf(page, 'b');
  const bar = await box(page, '#bar');
  await watchClass(page, '.tab[data-list="someday"]', 'received');
  await drag(page, from, { x: from.x + 150, y: bar.y + bar.height + 12 }, {
    hold: async () => {
      assert.equal(await page.$eval('.tab[data-list="someday"]', (t) => t.classList.contains('drop-target')), true);
      assert.equal(await page.$eval(at('b'), (c) => c.classList.contains('over-target')), true);
    },
  });
  await waitForCall(page, 'move_note', { id: 'b', list: 'someday' });
  assert.equal(await classSeen(page, '.tab[data-list="someday"]', 'received'), true, 'the tab flashes');
  assert.deepEqual(await order(page, 'someday'), ['b', 's']);
  assert.deepEqual(await order(page, 'today'), ['a', 'c']);
  await page.waitForSelector('.tab.received', { state: 'detached' });
  assert.deepEqual(await argsOf(page, 'set_order'), []);
  assert.deepEqual(page.errors, []);
  await page.closeAll();
});

async function rowGrip(page, selector) {
  const row = await box(page, selector);
  return { x: row.x + 6, y: row.y + row.height / 2 };
}

test('a task row dragged inside its card moves there', async () => {
  const page = await openPage({ host: handlers(), notes: [card('t', '# T\n\n- [ ] one\n- [x] two\n- [ ] three\n- [ ] four')] });
  const rows = `${at('t')} .ProseMirror > ul > li`;
  const from = await rowGrip(page, `${rows}:nth-child(1)`);
  const third = await box(page, `${rows}:nth-child(3)`);
  await drag(page, from, { x: from.x, y: third.y + third.height * 0.8 }, {
    hold: async () => {
      // Rows move by style rules only: the editor's elements stay in place.
      assert.deepEqual(await page.$$eval(rows, (li) => li.map((r) => r.querySelector('p').textContent)), ['one', 'two', 'three', 'four']);
      const shifted = await page.$$eval(rows, (li) => li.map((r) => getComputedStyle(r).translate));
      assert.notEqual(shifted[1], 'none');
      assert.equal(shifted[3], 'none');
    },
  });
  await waitForSave(page, 't', { includes: ['- [x] two\n- [ ] three\n- [ ] one\n- [ ] four'] });
  await page.waitForFunction((sel) => [...document.querySelectorAll(sel)].every((r) => getComputedStyle(r).translate === 'none'), rows);
  assert.deepEqual(page.errors, []);
  await page.closeAll();
});

test('three tasks dragged into another card: "+3", the blank target task replaced, an empty task left behind', async () => {
  const page = await openPage({
    host: handlers(),
    notes: [card('src', '---\ncolor: rose\n---\n# From\n\n- [ ] one\n- [x] two\n- [ ] three'), card('dst', '---\ncolor: mint\n---\n# To\n\n- [ ] ')],
  });
  const rows = `${at('src')} .ProseMirror > ul > li`;
  // Select the three rows: the selection marks them row-selected.
  await page.click(`${rows}:nth-child(1) p`);
  await page.keyboard.press('Home');
  await page.keyboard.press('Shift+ArrowDown');
  await page.keyboard.press('Shift+ArrowDown');
  await page.keyboard.press('Shift+End');
  await page.waitForFunction((sel) => document.querySelectorAll(`${sel}.row-selected`).length === 3, rows);

  const from = await rowGrip(page, `${rows}:nth-child(2)`);
  const target = await box(page, `${at('dst')} .ProseMirror`);
  await drag(page, from, { x: from.x + 40, y: target.y + 5 }, {
    hold: async () => {
      assert.equal(await page.$eval('.task-ghost', (g) => [g.dataset.color, g.querySelectorAll('li').length].join()), 'mint,3');
      await page.waitForSelector(`${at('dst')} .drop-zone`);
    },
  });
  await page.waitForFunction(() => document.querySelector('.count-up')?.textContent === '+3');
  await waitForSave(page, 'dst', { includes: ['# To\n\n- [ ] one\n- [x] two\n- [ ] three'] });
  await waitForSave(page, 'src', { includes: ['# From\n\n- [ ]'], excludes: ['one', 'two', 'three'] });
  assert.equal(await page.$$eval(`${at('dst')} .ProseMirror > ul > li`, (li) => li.length), 3);
  assert.equal(await page.$$eval('.task-ghost, .drop-zone', (left) => left.length), 0);
  await page.waitForSelector('.count-up', { state: 'detached' });
  assert.deepEqual(page.errors, []);
  await page.closeAll();
});

test('a task held over the other tab for a second switches the list; search prevents card drags', async () => {
  const page = await openPage({
    host: handlers(),
    notes: [card('t', '# T\n\n- [ ] one\n- [ ] two'), card('s', '# S\n\n- [ ] later', 'someday')],
  });
  const from = await rowGrip(page, `${at('t')} .ProseMirror > ul > li:nth-child(1)`);
  const tab = await box(page, '.tab[data-list="someday"]');
  // Leaving the tab before the second is up cancels the switch.
  await drag(page, from, { x: tab.x + tab.width / 2, y: tab.y + tab.height / 2 }, {
    hold: async () => {
      await page.mouse.move(tab.x + tab.width / 2, tab.y + 200, { steps: 2 });
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 1200)));
    },
  });
  assert.equal(await page.$eval('.tab[data-list="today"]', (t) => t.classList.contains('active')), true);
  await drag(page, from, { x: tab.x + tab.width / 2, y: tab.y + tab.height / 2 }, {
    hold: () => page.waitForSelector('.tab[data-list="someday"].active'),
  });
  assert.equal(await page.isVisible(at('s')), true);

  await page.keyboard.press('Control+k');
  await page.waitForSelector('body.searching');
  const grip = await gripOf(page, 't');
  await drag(page, grip, { x: grip.x, y: grip.y + 80 });
  assert.equal(await page.$$eval('.lifted', (l) => l.length), 0);
  await page.closeAll();
});

test('bullet rows of a note move only inside their card, grabbed by the bullet', async () => {
  const page = await openPage({ host: handlers(), notes: [card('n', '# N\n\n- one\n- two\n- three'), card('t', '# T\n\n- [ ] task')] });
  const rows = `${at('n')} .ProseMirror li`;
  const first = await box(page, `${rows}:nth-child(1)`);
  const last = await box(page, `${rows}:nth-child(3)`);
  // Only the bullet is a grab zone.
  await page.mouse.move(first.x + 10, first.y + first.height / 2);
  assert.equal(await page.$eval(at('n'), (c) => c.classList.contains('grab-marker')), false);
  await page.mouse.move(first.x - 8, first.y + first.height / 2);
  assert.equal(await page.$eval(at('n'), (c) => c.classList.contains('grab-marker')), true);

  const from = { x: first.x - 8, y: first.y + first.height / 2 };
  const target = await box(page, `${at('t')} .ProseMirror`);
  await drag(page, from, { x: target.x + 30, y: target.y + 10 }, {
    hold: async () => assert.equal(await page.$$eval('.task-ghost', (g) => g.length), 0, 'no ghost for bullet rows'),
  });
  // The block stays clamped to its list, so it lands last.
  await waitForSave(page, 'n', { includes: ['# N\n\n- two\n- three\n- one'] });
  assert.equal(await page.$$eval(`${at('t')} li`, (li) => li.length), 1);
  assert.deepEqual(page.errors, []);
  await page.closeAll();
});

test('a card held near the bottom edge scrolls the column', async () => {
  const many = Array.from({ length: 12 }, (_, i) => card(`m${i}`, `# Card ${i}\n\nline one\n\nline two`));
  const page = await openPage({ host: handlers('set_order: () => null,'), notes: many });
  const from = await gripOf(page, 'm0');
  const height = await page.evaluate(() => innerHeight);
  await drag(page, from, { x: from.x, y: height - 10 }, {
    steps: 20,
    hold: async () => {
      for (let i = 0; i < 10; i++) await page.mouse.move(from.x, height - 10 - (i % 2));
    },
  });
  assert.ok(await page.$eval('#app', (app) => app.scrollTop) >= 12 * 10);
  await waitForCall(page, 'set_order', { list: 'today' });
  await page.closeAll();
});
