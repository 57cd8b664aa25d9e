// Benchmark of the page (not a test): how long the board takes from the
// card list's answer to ready with 50, 200 and 1,000 stored cards, and what
// one keystroke costs in a card of 200 rows.
//   node tests/web/bench/board.bench.mjs
import { DEFAULT_HANDLERS, startBrowser } from '../support/page.js';
import { keystrokeTimes } from '../../bench/support/keystroke-times.mjs';

function storedCards(count) {
  return Array.from({ length: count }, (_, index) => {
    const list = index % 4 === 3 ? 'someday' : 'today';
    const content =
      index % 2
        ? `# Tasks ${index}\n\n- [ ] buy milk\n- [x] call **Ann**\n- [ ] read [docs](https://example.com)\n- [ ] plan week ${index}`
        : `# Note ${index}\n\nSome *text* with a [link](https://example.com) and more words.\n\n- a bullet\n- another\n\nA closing paragraph ${index}.`;
    return { id: `c${index}`, list, content, updated: 1 };
  });
}

// Stubbed bridge that notes when the card list is answered, and a watcher
// that notes when the board says it is ready.
const timing = `
  window.__answeredAt = 0;
  new MutationObserver(() => {
    if (document.body?.dataset.board === 'ready' && !window.__readyAt) window.__readyAt = performance.now();
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-board'] });
`;

async function openWith(browser, url, notes) {
  const context = await browser.newContext({ viewport: { width: 420, height: 900 } });
  const page = await context.newPage();
  const handlers = DEFAULT_HANDLERS.replace(
    "list_notes: () => window.__notes ?? [],",
    "list_notes: () => { window.__answeredAt = performance.now(); return window.__notes; },",
  );
  await page.addInitScript(`(() => {
    const handlers = ${handlers};
    window.webkit = { messageHandlers: { driftpocket: { postMessage(sent) {
      const message = JSON.parse(sent);
      const handler = handlers[message.command];
      return Promise.resolve(JSON.stringify((handler ? handler(message.args) : null) ?? null));
    } } } };
  })();`);
  await page.addInitScript((stored) => { window.__notes = stored; }, notes);
  await page.addInitScript(timing);
  await page.goto(url);
  await page.waitForFunction(() => window.__readyAt);
  return { page, context };
}

async function startupTime(browser, url, count) {
  const runs = [];
  for (let run = 0; run < 3; run++) {
    const { page, context } = await openWith(browser, url, storedCards(count));
    runs.push(await page.evaluate(() => window.__readyAt - window.__answeredAt));
    await context.close();
  }
  runs.sort((a, b) => a - b);
  return runs[1];
}

async function keystrokeCost(browser, url) {
  const rows = Array.from({ length: 200 }, (_, index) => `- [${index % 3 ? ' ' : 'x'}] row number ${index} with some words`);
  const notes = [{ id: 'big', list: 'today', content: `# Big\n\n${rows.join('\n')}`, updated: 1 }];
  const { page, context } = await openWith(browser, url, notes);
  await page.focus('article[data-id="big"] .card-title');
  await page.keyboard.press('ArrowDown');
  const times = (await page.evaluate(keystrokeTimes, 120)).sort((a, b) => a - b);
  const saveTime = await page.evaluate(() => {
    const start = performance.now();
    document.activeElement.blur();
    return performance.now() - start;
  });
  await context.close();
  return { median: times[times.length >> 1], p95: times[Math.floor(times.length * 0.95)], saveTime };
}

const { browser, url, close } = await startBrowser();
try {
  for (const count of [50, 200, 1000]) {
    console.log(`${count} cards: ${(await startupTime(browser, url, count)).toFixed(0)} ms from list_notes to ready`);
  }
  const { median, p95, saveTime } = await keystrokeCost(browser, url);
  console.log(`200-row card: ${median.toFixed(2)} ms per keystroke (median), ${p95.toFixed(2)} ms (95th), blur save ${saveTime.toFixed(1)} ms`);
} finally {
  await close();
}
