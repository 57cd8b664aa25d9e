// Files and failures that must not stop the program: a card far larger than
// memory in the notes folder, the page's web process dying under it, and
// large cards that must open in time growing with their size.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, stat, truncate, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { alive, descendantNamed, pointerOverPanel, startDesktop, startProgram, waitFor } from './desktop.mjs';
import { openedSoFar, recordOpens } from './support/opener.mjs';

const TERABYTE = 2 ** 40;

const shownIds = (driver) =>
  driver.executeScript(`return [...document.querySelectorAll('article.card[data-id]')].map((a) => a.dataset.id)`);

describe('hostile files and a dying page', () => {
  let desktop;
  let app;
  let huge;

  before(async () => {
    desktop = await startDesktop();
    const today = join(desktop.dataFolder, 'notes', 'today');
    await mkdir(today, { recursive: true });
    await writeFile(join(today, 'small-card.md'), '# Groceries\n\n- [ ] milk\n');
    huge = join(today, 'huge-card.md');
    await writeFile(huge, '');
    await truncate(huge, TERABYTE);  // sparse: takes no space
    app = await startProgram(desktop);
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  test('a 1 TB card leaves the program running, stays on disk and is named in a notice', async () => {
    const ids = await waitFor(async () => {
      const shown = await shownIds(app.driver);
      return shown.length > 0 && shown;
    }, { message: 'the board' });
    assert.deepEqual(ids, ['small-card']);
    assert.equal((await stat(huge)).size, TERABYTE);
    const notice = await waitFor(
      async () => (await desktop.x('xdotool', 'search', '--name', '^Some cards are too large to show$')).trim(),
      { message: 'the notice' },
    );
    await desktop.x('xdotool', 'windowclose', notice.split('\n')[0]).catch(() => {});
  });

  test('when the web process is killed the page is loaded again and lists the cards', async () => {
    // The automation session ends with the web process, so the reload is seen
    // from outside: a new web process, the log line, and the board listing the
    // cards again, which clears a leftover temporary file from the list folder.
    const leftover = join(desktop.dataFolder, 'notes', 'today', '.small-card.md.Ab3dEf9hIjK0.tmp');
    await writeFile(leftover, 'half');
    const web = await waitFor(() => descendantNamed(app.pid, 'WebKitWebProces'), { message: 'the web process' });
    process.kill(web, 'SIGKILL');
    await waitFor(async () => {
      const next = await descendantNamed(app.pid, 'WebKitWebProces');
      return next && next !== web;
    }, { timeout: 30000, message: 'a new web process' });
    await waitFor(() => stat(leftover).then(() => false, () => true), { timeout: 30000, message: 'the cards listed again' });
    assert.match(app.driverProcess.output, /web process (crashed|was ended); reloading the page in 0 s/);
    assert.ok(alive(app.pid), 'the program runs on');
  });
});

// A card of many short paragraphs of `bytes` (the worst case for the reader).
function paragraphs(bytes) {
  const lines = [];
  for (let size = 0; size < bytes; size += lines.at(-1).length + 2) {
    lines.push(`2026-12-15 10:00 INFO worker ${lines.length} handled /api/items?id=${lines.length} in 12ms`);
  }
  return `# Log\n\n${lines.join('\n\n')}\n`;
}

describe('a large card in the real engine', () => {
  // The page's own time building the board, from the notes listed to the
  // board's ready mark, its one card's editor built.
  async function readyTime(body) {
    const desktop = await startDesktop();
    let app;
    try {
      const today = join(desktop.dataFolder, 'notes', 'today');
      await mkdir(today, { recursive: true });
      await writeFile(join(today, 'large-card.md'), body);
      app = await startProgram(desktop);
      await waitFor(() => app.driver.executeScript(`return document.body.dataset.board === 'ready'`), { message: 'the board' });
      await pointerOverPanel(desktop);
      return await waitFor(
        () => app.driver.executeScript(`
          const live = document.querySelector('.card .ProseMirror[contenteditable="true"]');
          const mark = (name) => performance.getEntriesByName(name)[0]?.startTime;
          return live && mark('board-ready') - mark('notes-listed');`),
        { timeout: 120000, message: 'the board with the card\'s editor' },
      );
    } finally {
      await app?.stop();
      await desktop.stop();
    }
  }

  test('a card eight times as long opens in well under sixty-four times the time', async () => {
    // Both below the size that opens as a preview.
    const small = paragraphs(15_000);
    const large = paragraphs(120_000);
    const times = { small: [], large: [] };
    // In turns, so a busy machine slows both alike; the quicker of two each.
    for (let round = 0; round < 2; round++) {
      times.small.push(await readyTime(small));
      times.large.push(await readyTime(large));
    }
    const ratio = Math.min(...times.large) / Math.min(...times.small);
    console.log(`# board built: 15 kB ${Math.min(...times.small).toFixed(0)} ms, 120 kB ${Math.min(...times.large).toFixed(0)} ms`);
    assert.ok(ratio < 12, `120 kB took ${ratio.toFixed(1)} times as long as 15 kB`);
  });

  test('a card of 5 MB opens at once as a preview whose button opens its file', async () => {
    const desktop = await startDesktop();
    let app;
    try {
      await recordOpens(desktop);
      const today = join(desktop.dataFolder, 'notes', 'today');
      await mkdir(today, { recursive: true });
      const file = join(today, 'server-log.md');
      await writeFile(file, paragraphs(5_000_000));
      app = await startProgram(desktop);
      const notice = await waitFor(
        () => app.driver.executeScript(`
          const notice = document.querySelector('[data-id="server-log"] .large-card');
          return notice && [...notice.children].map((child) => child.textContent);`),
        { timeout: 30000, message: 'the preview' },
      );
      assert.deepEqual(notice, ['This card is too large to edit here (5.0 MB); only its beginning is shown.', 'Open File']);
      assert.equal(await app.driver.executeScript(`return document.querySelector('.ProseMirror[contenteditable="true"]')`), null);
      await app.driver.executeScript(`document.querySelector('[data-id="server-log"] .large-card button').click()`);
      assert.deepEqual(await openedSoFar(desktop), [`${file}\0`]);
    } finally {
      await app?.stop();
      await desktop.stop();
    }
  });
});
