// What repeated showing and hiding leaves behind. The panel is shown and
// hidden hundreds of times a day in a process that lives for weeks, so every
// show and hide must come back to the same page: the same DOM nodes and
// listeners, and the same animation objects played again (WebKit keeps
// memory for every animation object it has ever run).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './support/page.js';
import { clearCalls, dispatch, handlers, openSettled, stillness, waitForCall } from './support/host-events.js';

after(async () => (await startBrowser()).close());

const NOTES = [
  { id: 'n1', list: 'today', updated: 1, content: '---\ncolor: sky\n---\n# First\n\nSee [the docs](https://example.com/) here' },
  { id: 'n2', list: 'today', updated: 1, content: '# Second\n\n- [ ] a task\n- [x] done' },
  { id: 'n3', list: 'someday', updated: 1, content: '# Third\n\nplain' },
  { id: 'n4', list: 'someday', updated: 1, content: '# Fourth\n\n- [ ] more' },
];

const HOST = handlers('finish_hide: () => null, set_content_bounds: () => null, set_open_tasks: () => null,');

// One hide and show the way the host makes them: the hide handshake, the
// window losing focus, then the show and the focus coming back.
async function hideAndShow(page) {
  await clearCalls(page);
  await dispatch(page, 'panel-hiding');
  await waitForCall(page, 'finish_hide');
  await dispatch(page, 'panel-hidden');
  await dispatch(page, 'window-focus', false);
  await dispatch(page, 'panel-shown');
  await dispatch(page, 'window-focus', true);
  await stillness(page);
}

async function switchLists(page) {
  await page.keyboard.press('Control+2');
  await page.keyboard.press('Control+1');
  await stillness(page);
}

// Notes every animation the page itself starts (the engine's own CSS
// transitions are not the page's), at once after the event that starts it,
// so that a slow machine cannot let it end unseen.
function watchAnimations(page) {
  return page.evaluate(() => {
    window.__animations = new Set();
    const note = () => {
      for (const animation of document.getAnimations()) {
        if (animation.constructor === Animation) window.__animations.add(animation);
      }
    };
    const original = window.__driftpocket.dispatch;
    window.__driftpocket.dispatch = (...args) => {
      original(...args);
      note();
    };
    // After the page's own key handler, on the same target and phase, so
    // its stopPropagation does not keep this one from running.
    window.addEventListener('keydown', note, true);
  });
}

const animationsSeen = (page) => page.evaluate(() => window.__animations.size);

for (const { name, repeat } of [
  { name: 'hiding and showing', repeat: hideAndShow },
  { name: 'switching lists', repeat: switchLists },
]) {
  test(`${name} plays the same animation objects again`, async () => {
    const page = await openSettled({ host: HOST, notes: NOTES });
    await watchAnimations(page);
    await repeat(page);
    const first = await animationsSeen(page);
    assert.ok(first >= 4, `animations were seen (${first})`);
    await repeat(page);
    await repeat(page);
    assert.equal(await animationsSeen(page), first, 'no new animation objects after the first time');
    assert.deepEqual(page.errors, []);
    await page.closeAll();
  });
}

test('a replayed show starts from its first frame with each element\'s own delay', async () => {
  const page = await openSettled({ host: HOST, notes: NOTES });
  await hideAndShow(page);
  await dispatch(page, 'panel-hiding');
  await waitForCall(page, 'finish_hide');
  const show = await page.evaluate(() => {
    window.__driftpocket.dispatch('panel-shown', null);
    return [...document.querySelectorAll('#list-today > .card')].map((card) => {
      const [animation] = card.getAnimations();
      return { delay: animation.effect.getComputedTiming().delay, time: animation.currentTime, state: animation.playState };
    });
  });
  assert.deepEqual(show.map((s) => s.delay), [40, 75]);
  for (const { time, state } of show) {
    assert.equal(state, 'running');
    assert.ok(time === null || time < 40, `starts at its beginning (${time})`);
  }
  await stillness(page);
  assert.deepEqual(
    await page.$$eval('#bar, #list-today > .card', (nodes) => nodes.map((node) => getComputedStyle(node).opacity)),
    ['1', '1', '1'],
  );
  await page.closeAll();
});

test('a hide that starts while the show still plays ends hidden', async () => {
  const page = await openSettled({ host: HOST, notes: NOTES });
  await hideAndShow(page);
  await dispatch(page, 'panel-hiding');
  await waitForCall(page, 'finish_hide');
  await clearCalls(page);
  await page.evaluate(() => {
    window.__driftpocket.dispatch('panel-shown', null);
    window.__driftpocket.dispatch('panel-hiding', null);
  });
  await waitForCall(page, 'finish_hide');
  // Past every show animation's end too: the held hide frames are what shows.
  await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
  assert.deepEqual(
    await page.$$eval('#bar, #list-today > .card', (nodes) => nodes.map((node) => getComputedStyle(node).opacity)),
    ['0', '0', '0'],
  );
  await page.closeAll();
});

test('many hides and shows leave as many DOM nodes and listeners as one', async () => {
  const page = await openSettled({ host: HOST, notes: NOTES });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const counts = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    const { metrics } = await cdp.send('Performance.getMetrics');
    const value = (name) => metrics.find((metric) => metric.name === name).value;
    return { nodes: value('Nodes'), listeners: value('JSEventListeners') };
  };
  await hideAndShow(page);
  const once = await counts();
  for (let i = 0; i < 12; i++) await hideAndShow(page);
  assert.deepEqual(await counts(), once);
  assert.deepEqual(page.errors, []);
  await page.closeAll();
});
