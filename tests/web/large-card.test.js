// A large card builds its editor in time that grows with its size, not with
// its square: a long log pasted into a note is one paragraph of many lines.
// A card too large for that opens as a preview.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, startBrowser } from './support/page.js';
import { closeEditorPages, openEditorPage } from './support/editor-page.js';
import { handlers, waitForCall } from './support/host-events.js';

const stored = (id, content) => ({ id, list: 'today', content, updated: 1 });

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

// A card longer than the editable limit opens as the beginning of its text
// with a notice; nothing reads the whole card until the user asks to edit it.
test('a card too large to edit opens as a preview that can open the file or an editor', async () => {
  const lines = Array.from({ length: 3000 }, (_, i) => `line ${i} of a pasted log with words enough`);
  const large = `# Huge\n\n${lines.join('\n\n')}\n\nneedle at the end`;
  const small = `# Small\n\n${lines.slice(0, 100).join('\n\n')}`;
  const page = await openPage({
    host: handlers('open_note_file: () => null,'),
    notes: [stored('huge', large), stored('small', small)],
  });
  try {
    const huge = 'article[data-id="huge"]';
    // The small card below it gets its editor as usual once in sight; the
    // huge one has none.
    await page.$eval('article[data-id="small"]', (node) => node.scrollIntoView());
    await page.waitForSelector('article[data-id="small"] .ProseMirror[contenteditable="true"]');
    assert.equal(await page.$(`${huge} .ProseMirror[contenteditable="true"]`), null, 'no editor for the huge card');
    await page.$eval(huge, (node) => node.scrollIntoView());
    const notice = await page.textContent(`${huge} .large-card p`);
    assert.match(notice, /^This card is too large to edit here \(\d+ kB\); only its beginning is shown\.$/);
    const preview = await page.textContent(`${huge} .pending-body`);
    assert.ok(preview.startsWith('line 0 of a pasted log'));
    assert.ok(preview.length < 10000 && !preview.includes('needle'), 'only the beginning is drawn');
    // A press on the preview does not build the editor.
    await page.click(`${huge} .note-body`, { position: { x: 40, y: 20 } });
    assert.equal(await page.$(`${huge} .ProseMirror[contenteditable="true"]`), null);

    await page.click(`${huge} .large-card button:text("Open File")`);
    await waitForCall(page, 'open_note_file', { id: 'huge' });

    // Search finds text beyond the preview.
    await page.keyboard.press('Control+k');
    await page.keyboard.type('needle');
    assert.deepEqual(await page.$$eval('article.card:not([hidden])', (cards) => cards.map((c) => c.dataset.id)), ['huge']);
    await page.keyboard.press('Escape');

    await page.click(`${huge} .large-card button:text("Edit Here")`);
    await page.waitForSelector(`${huge} .ProseMirror[contenteditable="true"]`);
    assert.match(await page.textContent(`${huge} .ProseMirror`), /needle at the end$/);
    assert.equal(await page.$(`${huge} .large-card`), null);
    assert.deepEqual(page.errors, []);
  } finally {
    await page.closeAll();
  }
});
