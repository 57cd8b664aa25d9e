// Time from a save on one machine to the card showing the change on the
// other machine's board, through two real Syncthing daemons over 127.0.0.1
// with the file watcher's delay at WATCH_DELAY seconds (not a test; run by
// hand):
//
//   DRIFTPOCKET_PROGRAM=out/dev/src/driftpocket node tests/bench/sync_latency.mjs
//   env: RUNS (default 9), WATCH_DELAY (default 1)
//
// The save's time is the card file's modification time on the first
// machine; the showing is timed inside the second machine's page, as its
// board changes. Both clocks are this machine's.
import { stat } from 'node:fs/promises';
import { join } from 'node:path';
import { waitFor } from '../e2e/desktop.mjs';
import { settle, startMachines, wordMaker, wordsIn } from '../e2e/machines.mjs';

const runs = Number(process.env.RUNS ?? 9);
const watchDelay = Number(process.env.WATCH_DELAY ?? 1);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Notes in the page the moment its board first holds `word`.
const watchFor = (driver, word) =>
  driver.executeScript(
    `const word = arguments[0];
     const cards = document.getElementById('cards');
     window.__shownAt = null;
     window.__watch?.disconnect();
     window.__watch = new MutationObserver(() => {
       if (window.__shownAt === null && cards.textContent.includes(word)) window.__shownAt = performance.timeOrigin + performance.now();
     });
     window.__watch.observe(cards, { subtree: true, childList: true, characterData: true });`,
    word,
  );

const pair = await startMachines({ watchDelay });
try {
  const [laptop, desktop] = pair.machines;
  const word = wordMaker();
  const id = await laptop.newCard();
  await laptop.type(id, 'title', 'Bench');
  await laptop.leave();
  await settle(pair);
  const file = join(laptop.notes, 'today', `${id}.md`);

  const latencies = [];
  for (let run = 0; run < runs; run++) {
    const typed = word();
    await watchFor(desktop.driver, typed);
    await laptop.type(id, 'body', ` ${typed}`);
    await laptop.leave();
    const saved = await waitFor(async () => {
      const files = await laptop.files();
      return wordsIn(files[`today/${id}.md`] ?? '').has(typed) && (await stat(file)).mtimeMs;
    }, { message: `${typed} saved`, interval: 10 });
    const shown = await waitFor(() => desktop.driver.executeScript('return window.__shownAt'), {
      timeout: 60000,
      message: `${typed} on the other board`,
    });
    latencies.push(shown - saved);
    await settle(pair);
  }
  console.log(`## save on one machine → card changed on the other board (ms), Syncthing's watcher delay ${watchDelay} s`);
  console.log({
    median: Math.round(median(latencies)),
    beyondDelay: Math.round(median(latencies) - watchDelay * 1000),
    all: latencies.map(Math.round),
  });
} finally {
  await pair.stop();
}
