// A large card builds its editor in time that grows with its size, not with
// its square: a long log pasted into a note is one paragraph of many lines.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './support/page.js';
import { closeEditorPages, openEditorPage } from './support/editor-page.js';

after(async () => {
  await closeEditorPages();
  await (await startBrowser()).close();
});

test('building the editor of a 1 MB card takes about four times as long as a 0.25 MB one, not sixteen', async () => {
  const page = await openEditorPage();
  try {
    const medians = await page.evaluate(async () => {
      const line = (index) => `2026-12-15 10:00:${String(index % 60).padStart(2, '0')} INFO worker ${index} handled /api/items?id=${index} in 12ms`;
      const log = (bytes) => {
        const lines = [];
        for (let size = 0; size < bytes; size += lines.at(-1).length + 3) lines.push(line(lines.length));
        // Pasted into a note: one paragraph, a hard break after every line.
        return lines.join('  \n');
      };
      const buildTime = (body) => {
        const element = document.body.appendChild(document.createElement('div'));
        const start = performance.now();
        const built = window.__editor.createCardEditor(element, 'note', body, { onChange() {} });
        void element.offsetHeight;
        const time = performance.now() - start;
        built.destroy();
        element.remove();
        return time;
      };
      const bodies = { small: log(250_000), large: log(1_000_000) };
      const times = { small: [], large: [] };
      // Taken in turns, so a busy machine slows both alike.
      for (let run = 0; run < 3; run++) {
        for (const size of ['small', 'large']) times[size].push(buildTime(bodies[size]));
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
      const median = (list) => list.sort((a, b) => a - b)[1];
      return { small: median(times.small), large: median(times.large) };
    });
    const ratio = medians.large / medians.small;
    console.log(`# build: 0.25 MB ${medians.small.toFixed(0)} ms, 1 MB ${medians.large.toFixed(0)} ms, ratio ${ratio.toFixed(1)}`);
    assert.ok(ratio < 8, `1 MB took ${ratio.toFixed(1)} times as long as 0.25 MB`);
    assert.deepEqual(page.errors, []);
  } finally {
    await page.closeAll();
  }
});
