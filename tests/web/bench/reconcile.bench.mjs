// Benchmark of the page (not a test): how long a board of 1,000 cards takes
// to follow the notes folder after one card changed on disk, from the
// `notes-changed` event to the changed card on the board; beside it in the
// same run, a card added (placed without building an editor) and the floor:
// the card list's answer alone (copied as the bridge copies it).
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
  window.webkit = { messageHandlers: { driftpocket: { postMessage(sent) {
    const message = JSON.parse(sent);
    const handler = handlers[message.command];
    return Promise.resolve(JSON.stringify((handler ? handler(message.args) : null) ?? null));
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
  // The start-up animation is over; editors of cards far from view are still
  // being built in idle time, between tasks, so they never fall inside one
  // measured reconcile (which runs in one task).
  await page.waitForTimeout(3000);

  const result = await page.evaluate(async (runs) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    // Resolves with the time when the card with that id shows that title.
    const shown = (id, title) =>
      new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (document.querySelector(`article[data-id="${id}"] .card-title`)?.textContent === title) {
            observer.disconnect();
            resolve(performance.now());
          }
        });
        observer.observe(document.getElementById('cards'), { childList: true, subtree: true });
      });
    const timed = async (id, title) => {
      const seen = shown(id, title);
      const start = performance.now();
      window.__driftpocket.dispatch('notes-changed', null);
      const took = (await seen) - start;
      await frame();
      return took;
    };
    const answer = [];
    const changed = [];
    const added = [];
    for (let run = 0; run < runs; run++) {
      const start = performance.now();
      JSON.parse(await window.webkit.messageHandlers.driftpocket.postMessage(JSON.stringify({ command: 'list_notes', args: {} })));
      answer.push(performance.now() - start);
      await frame();

      // A card in view, with its editor: rebuilt with the new text.
      const id = `c${2 * run + 2}`;
      window.__notes.find((note) => note.id === id).content = `# Note ${run} changed\n\nnew text ${run}`;
      changed.push(await timed(id, `Note ${run} changed`));

      // A new card at the end of the list: placed, its editor built later.
      window.__notes.push({ id: `new${run}`, list: 'today', content: `# New ${run}\n\ntext`, updated: 2 });
      added.push(await timed(`new${run}`, `New ${run}`));
    }
    return { answer, changed, added };
  }, RUNS);
  const ms = (values) => `${median(values).toFixed(1)} ms`;
  console.log(`${CARDS} cards, from notes-changed to the board showing it (median of ${RUNS}):`);
  console.log(`  one card in view changed on disk (its editor rebuilt): ${ms(result.changed)}`);
  console.log(`  one card added at the end (no editor yet):           ${ms(result.added)}`);
  console.log(`  floor, the card list's answer alone:                  ${ms(result.answer)}`);
  await context.close();
} finally {
  await close();
}
