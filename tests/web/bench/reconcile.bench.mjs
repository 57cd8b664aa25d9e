// Benchmark of the page (not a test): how long a board of 1,000 cards takes
// to follow the notes folder after one card changed on disk, from the
// `notes-changed` event to the changed card on the board, beside the floor of
// the same run: the card list's answer alone (copied as the bridge copies it)
// and a reconcile that finds nothing changed.
//   node tests/web/bench/reconcile.bench.mjs
import { startBrowser } from '../support/page.js';

const CARDS = 1000;
const RUNS = 9;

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

// The bridge answers with a copy of the stored cards, as the host's JSON
// answer arrives, and notes when it answered.
const bridge = `(() => {
  const handlers = {
    list_notes: () => JSON.parse(JSON.stringify(window.__notes)),
    get_settings: () => ({ shortcut: 'Alt+Cmd+KeyN', theme: 'system', offsetX: 0 }),
    save_note: () => 1,
  };
  window.webkit = { messageHandlers: { driftpocket: { postMessage(message) {
    const handler = handlers[message.command];
    return Promise.resolve(handler ? handler(message.args) : null);
  } } } };
})();`;

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

const { browser, url, close } = await startBrowser();
try {
  const context = await browser.newContext({ viewport: { width: 420, height: 900 } });
  const page = await context.newPage();
  await page.addInitScript(bridge);
  await page.addInitScript((stored) => { window.__notes = stored; }, storedCards(CARDS));
  await page.goto(url);
  await page.waitForSelector('body[data-board="ready"]');
  // Let the editors still waiting be built first, as after a while in use.
  await page.waitForTimeout(3000);

  const result = await page.evaluate(async (runs) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const changedCard = (id) =>
      new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (document.querySelector(`article[data-id="${id}"] .card-title`)?.textContent.endsWith('changed')) {
            observer.disconnect();
            resolve(performance.now());
          }
        });
        observer.observe(document.getElementById('cards'), { childList: true, subtree: true });
      });
    const answer = [];
    const reconcile = [];
    const unchanged = [];
    for (let run = 0; run < runs; run++) {
      let start = performance.now();
      await window.webkit.messageHandlers.driftpocket.postMessage({ command: 'list_notes', args: {} });
      answer.push(performance.now() - start);
      await frame();

      const id = `c${2 * run + 2}`;
      window.__notes.find((note) => note.id === id).content = `# Note ${run} changed\n\nnew text ${run}`;
      const shown = changedCard(id);
      start = performance.now();
      window.__driftpocket.dispatch('notes-changed', null);
      reconcile.push((await shown) - start);
      await frame();

      // Nothing changed: the card list is read and compared, nothing is built.
      const calls = performance.now();
      window.__driftpocket.dispatch('notes-changed', null);
      await new Promise((resolve) => setTimeout(resolve, 0));
      unchanged.push(performance.now() - calls);
      await frame();
    }
    return { answer, reconcile, unchanged };
  }, RUNS);
  console.log(`${CARDS} cards, one changed on disk: ${median(result.reconcile).toFixed(1)} ms from notes-changed to the card shown (median of ${RUNS})`);
  console.log(`floor: card list answer ${median(result.answer).toFixed(1)} ms; reconcile with nothing changed ${median(result.unchanged).toFixed(1)} ms`);
  await context.close();
} finally {
  await close();
}
