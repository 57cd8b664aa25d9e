// The real program with other programs at work in its notes folder, with a
// folder that refuses writes, and killed while the user types: no word is
// lost and every change shows in the open panel.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { appendFile, chmod, mkdir, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { alive, launcherBoundByFileModes, program, startDesktop, startProgram, waitFor } from './desktop.mjs';
import { board, cardOnBoard, leaveCards, typeInTitle } from './board.mjs';

const run = promisify(execFile);

async function writeCards(folder, cards) {
  await mkdir(folder, { recursive: true });
  for (const [id, content] of Object.entries(cards)) await writeFile(join(folder, `${id}.md`), content);
}

// Every card text in the folder.
async function textsIn(folder) {
  const names = (await readdir(folder)).filter((name) => name.endsWith('.md'));
  return Promise.all(names.map((name) => readFile(join(folder, name), 'utf8')));
}

// Sends a host event to the page as the host does.
const hostEvent = (driver, event) => driver.executeScript('window.__driftpocket.dispatch(arguments[0], null)', event);

describe('other programs in the notes folder', () => {
  let desktop;
  let app;
  let today;

  before(async () => {
    desktop = await startDesktop();
    today = join(desktop.dataFolder, 'notes', 'today');
    await writeCards(today, {
      appended: '# Appended\n\nfirst line\n',
      typed: '# Typed\n\nmine\n',
      deleted: '# Deleted\n\nbye\n',
    });
    app = await startProgram(desktop);
    await waitFor(async () => (await board(app.driver)).length === 3, { message: 'the three cards' });
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  test('an outside append shows in the open panel within a second', async () => {
    const { driver } = app;
    await leaveCards(driver);
    const written = Date.now();
    await appendFile(join(today, 'appended.md'), '\nappended elsewhere\n');
    await waitFor(async () => (await cardOnBoard(driver, 'appended'))?.body.includes('appended elsewhere'), {
      timeout: 1000,
      interval: 20,
      message: 'the appended line on the board',
    });
    console.log(`outside append to the panel showing it: ${Date.now() - written} ms`);
  });

  test('an outside edit of the card being typed in leaves both texts on disk and on the board', async () => {
    const { driver } = app;
    await typeInTitle(driver, 'typed', ' by me');
    await writeFile(join(today, 'typed.md'), '# Typed\n\nchanged elsewhere\n');
    await waitFor(async () => {
      const texts = await textsIn(today);
      return texts.includes('# Typed by me\n\nmine') && texts.some((text) => text.includes('changed elsewhere'));
    }, { timeout: 5000, message: 'both texts on disk' });
    await waitFor(async () => (await board(driver)).some((card) => card.body.includes('changed elsewhere')), {
      timeout: 3000,
      message: 'the other text as a card',
    });
    assert.equal((await cardOnBoard(driver, 'typed')).title, 'Typed by me');
  });

  test('an outside delete of a clean card removes it for good', async () => {
    const { driver } = app;
    await leaveCards(driver);
    await rm(join(today, 'deleted.md'));
    await waitFor(async () => !(await cardOnBoard(driver, 'deleted')), { timeout: 2000, message: 'the card gone' });
    // Hiding flushes every save and showing lists the cards again.
    await hostEvent(driver, 'panel-hidden');
    await hostEvent(driver, 'panel-shown');
    await new Promise((resolve) => setTimeout(resolve, 800));
    assert.equal(await cardOnBoard(driver, 'deleted'), undefined);
    assert.ok(!(await readdir(today)).includes('deleted.md'));
  });

  test('a sync tool conflict copy appears as a card', async () => {
    const { driver } = app;
    await writeFile(join(today, 'appended.sync-conflict-20240102-150405-ABCDEF7.md'), '# From the laptop\n\nother words\n');
    await waitFor(async () => (await board(driver)).some((card) => card.title === 'From the laptop'), {
      timeout: 3000,
      message: 'the conflict copy on the board',
    });
  });
});

describe('killed while typing', () => {
  let desktop;
  let app;
  let today;

  before(async () => {
    desktop = await startDesktop();
    today = join(desktop.dataFolder, 'notes', 'today');
    await writeCards(today, { steady: '# K' });
    app = await startProgram(desktop);
    await waitFor(async () => (await board(app.driver)).length === 1, { message: 'the card' });
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  test('kill -9 during steady typing loses at most 2 s of it', async () => {
    const { driver } = app;
    await typeInTitle(driver, 'steady', '');
    // One key every 125 ms, typed by the page's own clock.
    await driver.executeScript(`window.__typed = 0;
      window.__typing = setInterval(() => { document.execCommand('insertText', false, 'k'); window.__typed++; }, 125);`);
    await new Promise((resolve) => setTimeout(resolve, 6000));
    const typed = await driver.executeScript('return window.__typed');
    process.kill(app.pid, 'SIGKILL');
    await waitFor(() => !alive(app.pid), { message: 'the program gone' });
    const onDisk = (await readFile(join(today, 'steady.md'), 'utf8')).match(/k*$/)[0].length;
    console.log(`typed ${typed} keys in 6 s, ${onDisk} on disk after kill -9`);
    // 2 s of keys, and the one typed while the kill was on its way.
    assert.ok(typed >= 30, `typed ${typed}`);
    assert.ok(typed - onDisk <= 17, `lost ${typed - onDisk} keys`);
  });
});

describe('a notes folder that refuses writes', () => {
  let desktop;
  let app;
  let notes;
  let today;

  // The program runs in a mount namespace of its own, where the notes folder
  // is a bind mount that the test makes read-only and writable again.
  const writable = (yes) =>
    run('nsenter', ['-t', String(app.pid), '-m', 'mount', '-o', `remount,bind,${yes ? 'rw' : 'ro'}`, notes]);

  before(async () => {
    desktop = await startDesktop();
    notes = join(desktop.dataFolder, 'notes');
    today = join(notes, 'today');
    await writeCards(today, { kept: '# Kept\n\nbody\n' });
    const launcher = join(desktop.home, 'launch');
    await writeFile(
      launcher,
      `#!/bin/sh\nexec unshare -m --propagation private sh -c 'mount --bind "$1" "$1" && shift && exec "$@"' sh "${notes}" "${program}" "$@"\n`,
    );
    await chmod(launcher, 0o755);
    app = await startProgram(desktop, { binary: launcher });
    await waitFor(async () => (await board(app.driver)).length === 1, { message: 'the card' });
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  test('a read-only folder shows the mark, quitting asks, nothing is lost and all is saved once writing works', async (t) => {
    const { driver } = app;
    try {
      await writable(false);
    } catch (error) {
      t.skip(`no mount namespace here: ${error.message}`);
      return;
    }
    await typeInTitle(driver, 'kept', ' edited');
    await leaveCards(driver);
    const created = await driver.executeScript(`document.getElementById('add-note').click();
      document.execCommand('insertText', false, 'Fresh');
      return document.activeElement.closest('article').dataset.id;`);
    await leaveCards(driver);
    await waitFor(async () => {
      const cards = await board(driver);
      return cards.length === 2 && cards.every((card) => card.mark?.includes('Read-only file system'));
    }, { message: 'the mark on both cards' });

    // The session asks the program to end: the user is asked and stays.
    process.kill(app.pid, 'SIGTERM');
    const dialog = await waitFor(async () => (await desktop.x('xdotool', 'search', '--name', '^Quit without saving\\?$').catch(() => '')).trim().split('\n')[0], {
      message: 'the quit dialog',
    });
    // Escape answers the dialog without its default button ("Quit Anyway").
    await desktop.x('xdotool', 'windowactivate', '--sync', dialog);
    await desktop.x('xdotool', 'key', 'Escape');
    await waitFor(async () => !(await desktop.x('xdotool', 'search', '--name', '^Quit without saving\\?$').catch(() => '')).trim(), {
      message: 'the dialog closed',
    });
    await new Promise((resolve) => setTimeout(resolve, 2000));
    assert.ok(alive(app.pid), 'staying keeps the program running past the quit safety net');
    assert.equal((await board(driver)).length, 2);

    await writable(true);
    await waitFor(async () => (await board(driver)).every((card) => card.mark === null), {
      timeout: 10000,
      message: 'the marks gone',
    });
    const texts = await textsIn(today);
    assert.ok(texts.includes('# Kept edited\n\nbody'), texts.join('\n---\n'));
    assert.ok(texts.includes('# Fresh'), texts.join('\n---\n'));
    assert.ok((await readdir(today)).includes(`${created}.md`));
  });
});

describe('a notes folder the program cannot read', () => {
  let desktop;
  let app;
  let someday;

  // Root reads every folder whatever its mode: the program runs without the
  // capabilities that let it, as any other user would.
  before(async () => {
    desktop = await startDesktop();
    const notes = join(desktop.dataFolder, 'notes');
    someday = join(notes, 'someday');
    await writeCards(join(notes, 'today'), { first: '# First\n\nstill here\n' });
    await writeCards(someday, { later: '# Later\n\nsomeday\n' });
    await chmod(someday, 0o000);
    app = await startProgram(desktop, { binary: await launcherBoundByFileModes(desktop) });
  });

  after(async () => {
    await chmod(someday, 0o755).catch(() => {});
    await app?.stop();
    await desktop?.stop();
  });

  test('the board says why in the system\'s words, and shows the cards once the folder can be read', async () => {
    const { driver } = app;
    const problem = () => driver.executeScript(`return document.querySelector('.folder-problem-reason')?.textContent ?? null`);
    await waitFor(() => driver.executeScript(`return document.body.dataset.board === 'ready'`), { message: 'the board' });
    assert.equal(await problem(), 'Cannot read the notes folder: Permission denied');
    await chmod(someday, 0o755);
    await driver.executeScript(`[...document.querySelectorAll('.folder-problem button')].find((b) => b.textContent === 'Try Again').click()`);
    await waitFor(async () => (await board(driver)).length === 2, { message: 'both cards' });
    assert.equal(await problem(), null);
  });
});
