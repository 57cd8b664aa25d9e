// The panel choreography in real Chromium: the hide handshake, the bar's
// position and drag, margins and content bounds, focus, emulated hover and
// the cursor, and reduced motion.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './support/page.js';
import { box, argsOf, clearCalls, dispatch, drag, handlers, openSettled as openPage, waitForCall } from './support/host-events.js';

after(async () => (await startBrowser()).close());

const NOTES = [
  { id: 'n1', list: 'today', updated: 1, content: '---\ncolor: sky\n---\n# First\n\nSee [the docs](https://example.com/) here' },
  { id: 'n2', list: 'today', updated: 1, content: '# Second\n\n- [ ] a task' },
];

const noAnimations = (page) => page.waitForFunction(() => document.getAnimations().length === 0);
const topOfBar = (page) => page.evaluate(() => document.documentElement.style.getPropertyValue('--top'));

test('hiding plays the exit animation, then tells the host; a show in between makes the hide stale', async () => {
  const page = await openPage({ host: handlers(), notes: NOTES });
  await noAnimations(page);
  const [animated, finishedAtOnce] = await page.evaluate(() => {
    window.__driftpocket.dispatch('panel-hiding', null);
    return [document.getAnimations().length, window.__calls.some((c) => c.command === 'finish_hide')];
  });
  assert.ok(animated >= 4, 'cards, bar and its shadow animate');
  assert.equal(finishedAtOnce, false);
  await waitForCall(page, 'finish_hide');
  // The last frames stay while hidden; the next show cancels them.
  assert.equal(await page.$eval('#bar', (bar) => getComputedStyle(bar).opacity), '0');
  await clearCalls(page);
  assert.equal(await page.evaluate(() => {
    window.__driftpocket.dispatch('panel-shown', null);
    return document.getElementById('bar').getAnimations().length;
  }), 1, 'the held frames are gone and the entry plays');
  await noAnimations(page);
  assert.equal(await page.$eval('#bar', (bar) => getComputedStyle(bar).opacity), '1');

  await page.evaluate(() => {
    window.__driftpocket.dispatch('panel-hiding', null);
    window.__driftpocket.dispatch('panel-shown', null);
  });
  await noAnimations(page);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
  assert.deepEqual(await argsOf(page, 'finish_hide'), [], 'a stale hide is not finished');
  assert.deepEqual(page.errors, []);
  await page.closeAll();
});

test('panel-hidden saves, closes palettes and clears focus and selection', async () => {
  const page = await openPage({ host: handlers(), notes: NOTES });
  await page.click('article[data-id="n2"] .card-title');
  await page.keyboard.type('!');
  await page.click('article[data-id="n1"] .color-dot');
  await dispatch(page, 'panel-hidden');
  await waitForCall(page, 'save_note', { id: 'n2' });
  assert.equal(await page.$$eval('.palette-open', (open) => open.length), 0);
  assert.equal(await page.evaluate(() => document.activeElement === document.body), true);
  assert.equal(await page.evaluate(() => getSelection().rangeCount), 0);
  await page.closeAll();
});

test('the bar: stored position, drag with springs and edge snap, return home', async () => {
  // Browser fallback: a stored top beyond the window is clamped (900 − 8 − 48).
  const clamped = await openPage({ storage: { top: '5000' } });
  assert.equal(await topOfBar(clamped), '844px');
  assert.equal(await clamped.evaluate(() => localStorage.getItem('top')), '844');
  await clamped.closeAll();

  const page = await openPage({ host: handlers('move_panel: () => 0,'), notes: NOTES });
  assert.equal(await topOfBar(page), '96px', 'home top without a stored value');
  const bar = await box(page, '#bar');
  const free = { x: bar.x + bar.width * 0.55, y: bar.y + 24 };

  // Down 150 px and 10 px to the right: the offset stays home (0).
  await drag(page, free, { x: free.x + 10, y: free.y + 150 });
  await page.waitForFunction(() => localStorage.getItem('top') === '246');
  await waitForCall(page, 'move_panel', { offset: 0, done: true });
  assert.equal(await topOfBar(page), '246px');
  const barAfter = await box(page, '#bar');
  assert.equal(barAfter.y, 246);

  // Left by 30 px: the screen here is as wide as the page (420 px), so the
  // largest offset is 420 − 360 − 16 = 44, and 30 lies within 16 px of it.
  await clearCalls(page);
  await drag(page, { x: free.x, y: 270 }, { x: free.x - 30, y: 270 });
  await waitForCall(page, 'move_panel', { offset: 44, done: true });
  const moves = await argsOf(page, 'move_panel');
  assert.ok(moves.filter((m) => !m.done).length >= 2, 'every spring frame moves the panel');

  // A double click on a tab or a button does not move home; the free area does.
  await clearCalls(page);
  await page.dblclick('.tab[data-list="today"]');
  await page.dblclick('#search-btn');
  await page.keyboard.press('Escape');
  assert.deepEqual(await argsOf(page, 'move_panel'), []);
  const barNow = await box(page, '#bar');
  await page.mouse.dblclick(barNow.x + barNow.width * 0.55, barNow.y + 24);
  await waitForCall(page, 'move_panel', { offset: 0, done: true });
  await page.waitForFunction(() => localStorage.getItem('top') === '96');
  assert.deepEqual(page.errors, []);
  await page.closeAll();
});

test('one drag of the bar tells the host once that it is done, after the movement settles', async () => {
  const page = await openPage({ host: handlers('move_panel: () => 0,'), notes: NOTES });
  const frames = (n) => page.evaluate((count) => new Promise((resolve) => {
    const next = (left) => (left ? requestAnimationFrame(() => next(left - 1)) : resolve());
    next(count);
  }), n);
  const bar = await box(page, '#bar');
  const at = { x: bar.x + bar.width * 0.55, y: bar.y + 24 };
  // Slow steps with pauses, so that the springs catch up between moves.
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  for (let i = 1; i <= 8; i++) {
    await page.mouse.move(at.x - i, at.y + 10 * i);
    await frames(4);
  }
  await page.mouse.up();
  await page.waitForFunction(() => localStorage.getItem('top') === '176');
  await waitForCall(page, 'move_panel', { done: true });
  await frames(4);
  const moves = await argsOf(page, 'move_panel');
  assert.deepEqual(moves.filter((m) => m.done), [{ offset: 0, done: true }], 'settings are written once');
  assert.equal(moves.at(-1).done, true, 'nothing moves after the final call');
  await page.closeAll();
});

test('a press on the bar released below the threshold moves nothing', async () => {
  const page = await openPage({ host: handlers('move_panel: () => 0,'), notes: NOTES });
  const bar = await box(page, '#bar');
  const at = { x: bar.x + bar.width * 0.55, y: bar.y + 24 };
  await drag(page, at, { x: at.x + 2, y: at.y + 3 }, { steps: 3 });
  assert.equal(await topOfBar(page), '96px');
  assert.deepEqual(await argsOf(page, 'move_panel'), []);
  await page.closeAll();
});

test('margins from the host place the bar and the column and reach the bounds report', async () => {
  const page = await openPage({ host: handlers(), notes: NOTES });
  await dispatch(page, 'panel-margins', [40, 12]);
  await waitForCall(page, 'set_content_bounds', { top: 96, left: 40, right: 420 - 12 });
  const bar = await box(page, '#bar');
  assert.deepEqual([bar.x, bar.x + bar.width], [40, 408]);
  const first = await box(page, 'article[data-id="n1"]');
  assert.deepEqual([first.x, first.x + first.width], [40, 408]);
  const last = await box(page, 'article[data-id="n2"]');
  const bounds = (await argsOf(page, 'set_content_bounds')).at(-1);
  assert.equal(bounds.bottom, Math.ceil(last.y + last.height + 8));

  // Requests within one frame are merged into one report.
  await clearCalls(page);
  await page.evaluate(() => {
    for (const left of [41, 42, 43]) window.__driftpocket.dispatch('panel-margins', [left, 12]);
  });
  await waitForCall(page, 'set_content_bounds', { left: 43 });
  const lefts = (await argsOf(page, 'set_content_bounds')).map((b) => b.left);
  assert.deepEqual(lefts.filter((left) => left !== 43), [], 'only the last state of the frame is reported');
  await page.closeAll();
});

test('losing focus: body class, collapsed selections, emulated hover and cursor', async () => {
  const page = await openPage({ host: handlers('set_cursor: () => null,'), notes: NOTES });
  await page.click('article[data-id="n1"] .ProseMirror p');
  await page.keyboard.press('Shift+Home');
  await page.waitForSelector('article[data-id="n1"] .sel-mark');
  await dispatch(page, 'window-focus', false);
  await page.waitForSelector('body.inactive');
  assert.equal(await page.evaluate(() => getSelection().toString()), '');

  const link = await box(page, 'article[data-id="n1"] a');
  const grip = await box(page, 'article[data-id="n1"] .card-grip');
  const title = await box(page, 'article[data-id="n1"] .card-title');
  const linkColor = () => page.$eval('article[data-id="n1"] a', (a) => getComputedStyle(a).color);
  const before = await linkColor();
  const cases = [
    { at: [link.x + 3, link.y + link.height / 2], cursor: 'pointer' },
    { at: [grip.x + 8, grip.y + grip.height / 2], cursor: 'grab' },
    { at: [title.x + 4, title.y + title.height / 2], cursor: 'text' },
    { at: [5, 5], cursor: 'default' },
  ];
  for (const { at, cursor } of cases) {
    await dispatch(page, 'native-hover', at);
    assert.equal((await argsOf(page, 'set_cursor')).at(-1)?.cursor, cursor, JSON.stringify(at));
    if (cursor === 'pointer') {
      assert.notEqual(before, 'rgb(3, 105, 161)');
      await page.waitForFunction((sel) => getComputedStyle(document.querySelector(sel)).color === 'rgb(3, 105, 161)',
        'article[data-id="n1"] a');
      assert.equal(await page.$eval('article[data-id="n1"] a', (a) => a.classList.contains('is-hover')), false,
        "the editor's own elements are never marked");
    }
    if (cursor === 'grab') {
      assert.equal(await page.$eval('article[data-id="n1"] .card-head', (h) => h.classList.contains('is-hover')), true);
    }
  }
  // The same cursor is not sent twice in a row.
  const sent = (await argsOf(page, 'set_cursor')).length;
  await dispatch(page, 'native-hover', [6, 6]);
  assert.equal((await argsOf(page, 'set_cursor')).length, sent);

  // Focus back: the emulation is cleared and the body is active again.
  await dispatch(page, 'native-hover', [link.x + 3, link.y + link.height / 2]);
  await dispatch(page, 'window-focus', true);
  await page.waitForSelector('body:not(.inactive)');
  assert.equal(await page.$$eval('.is-hover', (marked) => marked.length), 0);
  await page.closeAll();
});

test('with reduced motion nothing animates and every end state applies at once', async () => {
  const page = await openPage({
    host: handlers('move_panel: () => 0,'),
    notes: NOTES,
    init: () => localStorage.setItem('top', '200'),
  });
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await noAnimations(page);

  await dispatch(page, 'panel-shown');
  assert.equal(await page.evaluate(() => document.getAnimations().length), 0);
  await dispatch(page, 'panel-hiding');
  await waitForCall(page, 'finish_hide');
  assert.equal(await page.evaluate(() => document.getAnimations().length), 0);

  await page.click('article[data-id="n1"] .card-grip');
  assert.deepEqual(await page.$eval('article[data-id="n1"]', (c) => [c.matches('.collapsed'), c.matches('.folding')]),
    [true, false]);
  assert.equal(await page.evaluate(() => document.getAnimations().length), 0, 'the turned grip and hover fades jump');

  await page.click('.tab[data-list="someday"]');
  assert.equal(await page.evaluate(() => document.getAnimations().length), 0);
  await page.click('.tab[data-list="today"]');

  // Bar drag and the return home jump, and still store and report.
  const bar = await box(page, '#bar');
  await drag(page, { x: bar.x + bar.width * 0.55, y: bar.y + 24 }, { x: bar.x + bar.width * 0.55, y: bar.y + 124 });
  assert.equal(await page.evaluate(() => localStorage.getItem('top')), '300');
  await page.mouse.dblclick(bar.x + bar.width * 0.55, 300 + 24);
  assert.equal(await page.evaluate(() => localStorage.getItem('top')), '96');
  await waitForCall(page, 'move_panel', { offset: 0, done: true });
  assert.equal(await page.evaluate(() => document.getAnimations().length), 0);
  assert.deepEqual(page.errors, []);
  await page.closeAll();
});
