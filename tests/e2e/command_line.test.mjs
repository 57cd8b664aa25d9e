// The command line a desktop's own keyboard settings can bind, and one
// program per notes folder.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { readdir, readFile, stat } from 'node:fs/promises';
import { join } from 'node:path';
import {
  alive, panelWindow, program, startDesktop, startProgram, waitFor, waitViewable,
} from './desktop.mjs';

// Runs the program to its end: { code, stdout, stderr }.
function runProgram(desktop, args, { input, env = {} } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { env: { ...desktop.env, ...env }, stdio: ['pipe', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => (stdout += chunk));
    child.stderr.on('data', (chunk) => (stderr += chunk));
    child.on('error', reject);
    child.on('exit', (code) => resolve({ code, stdout, stderr }));
    child.stdin.end(input ?? '');
  });
}

// What an X command prints on a display; nothing when it fails.
function xOn(env, command, ...args) {
  return new Promise((resolve) => execFile(command, args.map(String), { env }, (error, stdout) => resolve(error ? '' : stdout.trim())));
}

// Every file below the folder with its bytes and modification time, but the
// running program's own record of its last update check, which its timer
// writes whenever it comes round.
async function snapshot(folder) {
  const out = {};
  for (const entry of await readdir(folder, { recursive: true, withFileTypes: true }).catch(() => [])) {
    if (!entry.isFile() || entry.name === 'update-check') continue;
    const path = join(entry.parentPath ?? entry.path, entry.name);
    out[path] = [await readFile(path, 'utf8'), (await stat(path)).mtimeMs];
  }
  return out;
}

async function todayCards(desktop) {
  const folder = join(desktop.dataFolder, 'notes', 'today');
  const names = await readdir(folder).catch(() => []);
  return Promise.all(names.map(async (name) => ({ id: name.replace(/\.md$/, ''), text: await readFile(join(folder, name), 'utf8') })));
}

// No program has a window on this desktop (xdotool fails when it finds none).
const noProgram = async (desktop) => !(await panelWindow(desktop).catch(() => undefined));

const todayOrder = async (desktop) => JSON.parse(await readFile(join(desktop.dataFolder, 'order.json'), 'utf8')).today;

describe('the command line', () => {
  let desktop;

  before(async () => {
    desktop = await startDesktop();
  });

  after(async () => {
    await desktop?.stop();
  });

  test('--help and --version answer at once; a mistake exits with 2 and says what was wrong', async () => {
    const help = await runProgram(desktop, ['--help']);
    assert.equal(help.code, 0);
    for (const option of ['--toggle', '--show', '--hide', '--new TEXT', '--version']) assert.match(help.stdout, new RegExp(option));
    const version = await runProgram(desktop, ['--version']);
    assert.equal(version.code, 0);
    assert.match(version.stdout, /^Driftpocket \d+\.\d+\.\d+\n$/);
    const table = [
      [['--bogus'], 'unknown option --bogus'],
      [['--new'], "--new needs the card's text, or - to read it from standard input"],
      [['--show', '--hide'], 'only one of --toggle, --show, --hide, --new, --help and --version at a time'],
    ];
    for (const [args, text] of table) {
      const refused = await runProgram(desktop, args);
      assert.equal(refused.code, 2, args.join(' '));
      assert.equal(refused.stderr, `${program}: ${text}\nTry '${program} --help' for the options.\n`);
    }
    assert.ok(await noProgram(desktop), 'no program was started');
  });

  test('--new with no program running writes the card straight into the notes folder', async () => {
    assert.deepEqual(await runProgram(desktop, ['--new', 'From the shell']), { code: 0, stdout: '', stderr: '' });
    assert.deepEqual(await runProgram(desktop, ['--new', '-'], { input: 'Piped\n\n- [ ] one\n- [ ] two\n' }),
      { code: 0, stdout: '', stderr: '' });
    const cards = await todayCards(desktop);
    assert.deepEqual(cards.map((c) => c.text).sort(), ['# From the shell', '# Piped\n\n- [ ] one\n- [ ] two']);
    const piped = cards.find((c) => c.text.startsWith('# Piped'));
    assert.equal((await todayOrder(desktop))[0], piped.id, 'the newest card on top');
    const empty = await runProgram(desktop, ['--new', '-'], { input: ' \n' });
    assert.deepEqual(empty, { code: 1, stdout: '', stderr: "Driftpocket: the card's text is empty\n" });
    assert.ok(await noProgram(desktop), 'no program was started');
  });

  test('--hide starts the program with its panel hidden; --show, --toggle and --hide then act on it', async () => {
    const first = desktop.spawn(program, ['--hide']);
    // The running copy answers a second launch once it is up.
    // Its window exists once it owns its bus name; a launch then reaches it.
    await waitFor(() => panelWindow(desktop), { message: 'the program to run' });
    assert.equal((await panelWindow(desktop)).viewable, false);
    for (const [option, shown] of [['--show', true], ['--toggle', false], ['--toggle', true], ['--hide', false]]) {
      assert.deepEqual(await runProgram(desktop, [option]), { code: 0, stdout: '', stderr: '' });
      // One that shows the panel ends once the panel has the keyboard, so
      // that what is typed next reaches it.
      if (shown) assert.equal(await desktop.x('xdotool', 'getwindowfocus'), `${(await panelWindow(desktop)).id}\n`, option);
      await waitViewable(desktop, shown, `the panel ${shown ? 'shown' : 'hidden'} after ${option}`);
    }
    const mistaken = await runProgram(desktop, ['--new', ' ']);
    assert.deepEqual(mistaken, { code: 1, stdout: '', stderr: "Driftpocket: the card's text is empty\n" });
    assert.ok(alive(first.pid));
    first.kill('SIGTERM');
    await first.exited;
  });

  test('--toggle with no program running starts it with its panel shown', async () => {
    const first = desktop.spawn(program, ['--toggle']);
    await waitViewable(desktop, true, 'the panel shown by the started program');
    first.kill('SIGTERM');
    await first.exited;
  });

  test('--new with the program running puts the card on its board at once', async () => {
    const app = await startProgram(desktop);
    try {
      await waitFor(() => app.driver.executeScript("return document.body.dataset.board === 'ready'"), { message: 'the board' });
      assert.deepEqual(await runProgram(desktop, ['--new', 'Straight onto the board']), { code: 0, stdout: '', stderr: '' });
      await waitFor(() => app.driver.executeScript(
        "return document.querySelector('#list-today .card .card-title')?.textContent === 'Straight onto the board'"),
      { message: 'the card on top of the board' });
      const card = (await todayCards(desktop)).find((c) => c.text === '# Straight onto the board');
      assert.ok(card, 'written by the running program');
      assert.equal((await todayOrder(desktop))[0], card.id);
    } finally {
      await app.stop();
    }
  });
});

describe('one program per notes folder', () => {
  let desktop;
  let app;

  before(async () => {
    desktop = await startDesktop();
    app = await startProgram(desktop);
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  // A second login: its own session bus (and, where the case wants one, its
  // own display) on the same notes folder. The copy it starts says the
  // folder is taken, on standard error and in a box, and ends however that
  // session ends it.
  const endings = [
    {
      name: 'OK in the box',
      async end(copy, dialog) {
        await desktop.x('xdotool', 'windowactivate', '--sync', dialog);
        await desktop.x('xdotool', 'key', 'Return');
      },
    },
    { name: 'SIGTERM', end: (copy) => copy.process.kill('SIGTERM') },
    { name: 'its session bus ending', end: (copy) => copy.bus.kill('SIGTERM') },
    { name: 'its display ending', ownDisplay: true, end: (copy) => copy.display.kill('SIGTERM') },
  ];

  for (const { name, ownDisplay, end } of endings)
    test(`a copy from another session says the folder is taken, touches nothing and ends with ${name}`, async () => {
      const before = await snapshot(desktop.dataFolder);
      const copy = { bus: desktop.spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1']) };
      const env = { ...desktop.env };
      env.DBUS_SESSION_BUS_ADDRESS = await waitFor(() => copy.bus.output.includes('\n') && copy.bus.output.split('\n')[0].trim(),
        { message: 'the other session bus' });
      try {
        if (ownDisplay) {
          copy.display = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '800x600x24', '-nolisten', 'tcp'],
            { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
          let number = '';
          copy.display.stdio[3].on('data', (chunk) => (number += chunk));
          await waitFor(() => number.includes('\n'), { message: 'the other display' });
          env.DISPLAY = `:${number.trim()}`;
        }
        copy.process = spawn(program, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
        let output = '';
        copy.process.stderr.on('data', (chunk) => (output += chunk));
        const ended = new Promise((resolve) => copy.process.on('exit', (code, signal) => resolve({ code, signal })));
        const text = `Driftpocket is already running for this folder: ${desktop.dataFolder}`;
        await waitFor(() => output.includes(`${text}\n`), { message: 'the line on standard error' });
        // The same words in a box, for a copy started from a menu.
        const dialog = await waitFor(async () => xOn(env, 'xdotool', 'search', '--onlyvisible', '--pid', copy.process.pid),
          { message: 'the box' });
        await waitFor(async () => (await xOn(env, 'xdotool', 'getwindowname', dialog.split('\n')[0])) === 'Driftpocket',
          { message: 'the box named' });
        await end(copy, dialog.split('\n')[0]);
        assert.deepEqual(await ended, { code: 1, signal: null });
        assert.deepEqual(await snapshot(desktop.dataFolder), before);
        assert.ok(alive(app.pid), 'the first copy runs on');
      } finally {
        copy.process?.kill('SIGKILL');
        copy.display?.kill('SIGKILL');
        copy.bus.kill('SIGTERM');
      }
    });
});
