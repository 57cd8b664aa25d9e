// Files and failures that must not stop the program: a card far larger than
// memory in the notes folder, and the page's web process dying under it.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, stat, truncate, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { alive, descendantNamed, startDesktop, startProgram, waitFor } from './desktop.mjs';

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
