// The speed and memory table of the real program under Xvfb + openbox +
// xcompmgr, side by side with a bare WebKitGTK window showing a tiny page
// (the floor, tests/bench/support/webkit_floor.cpp) in the same run; each
// figure is the median of RUNS runs (not a test; run by hand):
//
//   DRIFTPOCKET_PROGRAM=out/dev/src/driftpocket DRIFTPOCKET_FLOOR=out/dev/tests/webkit_floor \
//     node tests/bench/table.mjs
//   env: RUNS (default 3), CARDS (boards to start, default "10,50,300,1000";
//        add 3000 for the largest board), IDLE_TIMEOUT (s, default 180),
//        KEYS (real key presses per board, default 12), KEYSTROKES (typed
//        characters per card in the script-time part, default 100), STORE_CARDS (cards in
//        the folder for save_note and list_notes, default 10000),
//        PARTS (default "boards,keystroke,store,wakeups,large": which of the runs
//        below to make; the floor always runs), JSON=path (also writes every
//        run's figures there)
//
// Figures, per board of N cards in the open list:
//   process start → first paint, and → board ready (and the page's part of
//   that: from its navigation start); total PSS after start;
//   web-process CPU from start until idle (all the work the board does in
//   idle time), and its RSS and anonymous memory then; the CPU the editors
//   of the cards in sight take once the pointer comes over the panel;
//   real X key presses (xdotool) into the first card: from the press to the
//   end of the frame that shows it;
// and once: script time per keystroke in a card of 1, 200 and 400 rows,
// beside the same in a plain editable list of as many rows (the engine's
// own editing), each a trimmed mean over KEYSTROKES typed characters, and
// the web process's main-thread CPU time per keystroke and its frame;
// save_note of a 1 KiB card and list_notes (with the page receiving the
// answer) with 10 and STORE_CARDS cards in the folder, against reading the
// same files plainly; wake-ups a second of the hidden, idle host and of its
// web process (the program started without WebDriver); a board of
// one pasted log of 1 and 5 MB: start → board ready, → the card shown.
import { readFileSync, readdirSync } from 'node:fs';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { panelWindow, pointerOverPanel, program, startDesktop, startProgram, waitFor } from '../e2e/desktop.mjs';
import {
  family, isWebProcess, mainThreadCpuMs, memory, memoryTable, startedAt, ticksPerSecond, wakeUpsOver,
} from './support/processes.mjs';
import { keystrokeTimes } from './support/keystroke-times.mjs';

const runs = Number(process.env.RUNS ?? 3);
const boards = (process.env.CARDS ?? '10,50,300,1000').split(',').map(Number);
const idleTimeout = Number(process.env.IDLE_TIMEOUT ?? 180) * 1000;
const keyPresses = Number(process.env.KEYS ?? 12);
const keystrokeRounds = 4;
const keystrokesPerRound = Number(process.env.KEYSTROKES ?? 100) / keystrokeRounds;
const storeCards = Number(process.env.STORE_CARDS ?? 10000);
const parts = new Set((process.env.PARTS ?? 'boards,keystroke,store,wakeups,large').split(','));
const wakeUpSettle = 20;
const wakeUpSpan = 30;
const largeSizes = [1_000_000, 5_000_000];
const floorProgram = process.env.DRIFTPOCKET_FLOOR;
if (!floorProgram) throw new Error('DRIFTPOCKET_FLOOR names the floor program (out/dev/tests/webkit_floor)');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// The mean of the middle three fifths: whole-millisecond readings average
// out, a stray pause of the machine does not count.
const trimmedMean = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.slice(Math.floor(sorted.length / 5), Math.ceil((sorted.length * 4) / 5));
  return middle.reduce((sum, value) => sum + value, 0) / middle.length;
};
const median = (values) => {
  const sorted = values.filter((v) => typeof v === 'number' && !Number.isNaN(v)).sort((a, b) => a - b);
  return sorted.length ? sorted[sorted.length >> 1] : NaN;
};
const mb = (kb) => Math.round(kb / 1024);

// ---- cards on disk ---------------------------------------------------------

function cardText(index) {
  return index % 2
    ? `# Tasks ${index}\n\n- [ ] buy milk\n- [x] call **Ann**\n- [ ] read [docs](https://example.com)\n- [ ] plan week ${index}\n`
    : `# Note ${index}\n\nSome *text* with a [link](https://example.com) and more words.\n\n- a bullet\n- another\n\nA closing paragraph ${index}.\n`;
}

// count cards in Today, in the order file as the program would keep them.
async function seed(dataFolder, count, text = cardText) {
  const folder = join(dataFolder, 'notes', 'today');
  await mkdir(folder, { recursive: true });
  const ids = Array.from({ length: count }, (_, i) => `card-${String(i).padStart(5, '0')}`);
  await Promise.all(ids.map((id, i) => writeFile(join(folder, `${id}.md`), text(i))));
  await writeFile(join(dataFolder, 'order.json'), JSON.stringify({ today: ids, someday: [] }));
  return ids;
}

const rowsCard = (rows) =>
  `# Rows ${rows}\n\n${Array.from({ length: rows }, (_, i) => `- [${i % 3 ? ' ' : 'x'}] row number ${i} with some words`).join('\n')}\n`;

// A long log pasted into a note: one paragraph, a hard break after each line.
function pastedLog(bytes) {
  const line = (index) => `2026-12-15 10:00:${String(index % 60).padStart(2, '0')} INFO worker ${index} handled /api/items?id=${index} in 12ms`;
  const lines = [];
  for (let size = 0; size < bytes; size += lines.at(-1).length + 3) lines.push(line(lines.length));
  return `# Log\n\n${lines.join('  \n')}\n`;
}

// ---- one start of a program ------------------------------------------------

// Waits inside the page until `expression` (a function's source) gives a
// value, and answers it. Asking through WebDriver every few milliseconds
// instead cost the measured web process about 1.3 ms of CPU a question.
async function inPage(driver, expression, { message, timeout }) {
  const { script } = await driver.manage().getTimeouts();
  if (script < timeout + 10000) await driver.manage().setTimeouts({ script: timeout + 10000 });
  const value = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const deadline = performance.now() + ${timeout};
    const check = () => {
      const value = (${expression})();
      if (value !== null || performance.now() > deadline) done(value);
      else setTimeout(check, 20);
    };
    check();`);
  if (value === null) throw new Error(`timed out waiting for ${message}`);
  return value;
}

// Wall-clock times of the page's first paint and navigation start.
function paintTimes(driver) {
  return inPage(driver, `() => {
    const entry = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint')
      ?? performance.getEntriesByType('paint')[0];
    return entry ? { paint: performance.timeOrigin + entry.startTime, navigation: performance.timeOrigin } : null;
  }`, { message: 'a paint entry', timeout: 60000 });
}

// Wall-clock time the board said it was ready (the page's own mark).
function readyTime(driver) {
  return inPage(driver, `() => {
    const mark = performance.getEntriesByName('board-ready')[0];
    return mark ? performance.timeOrigin + mark.startTime : null;
  }`, { message: 'the board to be ready', timeout: 120000 });
}

// Waits until the web process has used less than 30 ms of CPU in each of 3
// seconds in a row; answers its CPU seconds since it started, up to then.
async function webProcessIdle(pid) {
  const web = async () => (await family(pid)).find(isWebProcess);
  const deadline = Date.now() + idleTimeout;
  let quiet = 0;
  let last = (await web()).cpuTicks;
  let busyUntil = last;
  while (quiet < 3) {
    if (Date.now() > deadline) return { cpuSeconds: last / ticksPerSecond, idle: false, webPid: (await web()).pid };
    await sleep(1000);
    const now = (await web()).cpuTicks;
    if (now - last < 3) quiet++;
    else {
      quiet = 0;
      busyUntil = now;
    }
    last = now;
  }
  return { cpuSeconds: busyUntil / ticksPerSecond, idle: true, webPid: (await web()).pid };
}

// Real key presses into the first card's editor: from the press (xdotool
// started) and from the page's keydown to the end of the frame that shows
// the change.
async function keyToPaint(desktop, driver) {
  const focused = await driver.executeScript(`
    const editor = document.querySelector('.list:not([hidden]) .card.note .ProseMirror');
    if (!editor) return false;
    editor.focus();
    const range = document.createRange();
    range.selectNodeContents(editor);
    range.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    window.__strokes = [];
    addEventListener('keydown', () => {
      const now = () => performance.timeOrigin + performance.now();
      const stroke = { down: now() };
      window.__strokes.push(stroke);
      // A task queued from the frame's callbacks runs once that frame's
      // layout and paint are done.
      requestAnimationFrame(() => setTimeout(() => { stroke.painted = now(); }, 0));
    }, true);
    return true;`);
  if (!focused) return null;
  const panel = await panelWindow(desktop);
  await desktop.x('xdotool', 'windowactivate', '--sync', panel.id).catch(() => {});
  const fromPress = [];
  const fromKeydown = [];
  for (let i = 0; i < keyPresses; i++) {
    const pressed = Date.now();
    await desktop.x('xdotool', 'key', 'x');
    const stroke = await waitFor(
      () => driver.executeScript(`const s = window.__strokes[${i}]; return s?.painted ? s : null;`),
      { message: `the frame after key ${i}`, interval: 10, timeout: 20000 },
    );
    fromPress.push(stroke.painted - pressed);
    fromKeydown.push(stroke.painted - stroke.down);
    await sleep(150);
  }
  return { fromPress: median(fromPress), fromKeydown: median(fromKeydown) };
}

async function startOnce(desktop, options) {
  const app = await startProgram(desktop, options);
  const processStart = await startedAt(app.pid);
  const { paint, navigation } = await paintTimes(app.driver);
  return { app, processStart, firstPaint: paint - processStart, navigation };
}

async function floorRun() {
  const desktop = await startDesktop();
  let app;
  try {
    const started = await startOnce(desktop, { binary: floorProgram, browserName: 'Floor', processName: 'webkit_floor' });
    app = started.app;
    await sleep(3000);
    const afterStart = await memoryTable(app.pid);
    const web = afterStart.rows.find((r) => isWebProcess({ comm: r.process }));
    const idle = await webProcessIdle(app.pid);
    return { firstPaint: started.firstPaint, pss: afterStart.total.pss, webAnonymous: web?.anonymous, webCpuSeconds: idle.cpuSeconds };
  } finally {
    await app?.stop();
    await desktop.stop();
  }
}

async function boardRun(count) {
  const desktop = await startDesktop();
  let app;
  try {
    await seed(desktop.dataFolder, count);
    const started = await startOnce(desktop, {});
    app = started.app;
    const readyAt = await readyTime(app.driver);
    const ready = readyAt - started.processStart;
    await sleep(3000);
    const afterStart = await memoryTable(app.pid);
    const idle = await webProcessIdle(app.pid);
    const web = idle.webPid ? await memory(idle.webPid) : {};
    // Then the user comes over the panel: the cards in sight get editors.
    await pointerOverPanel(desktop);
    await waitFor(
      () => app.driver.executeScript(`return Boolean(document.querySelector('.list:not([hidden]) .card .ProseMirror[contenteditable="true"]'))`),
      { message: 'an editor in sight', timeout: 60000 },
    );
    const arrived = await webProcessIdle(app.pid);
    const keys = await keyToPaint(desktop, app.driver);
    return {
      firstPaint: started.firstPaint, ready, pageReady: readyAt - started.navigation, pss: afterStart.total.pss,
      webCpuSeconds: idle.cpuSeconds, arrivalCpuSeconds: arrived.cpuSeconds - idle.cpuSeconds,
      idle: idle.idle, webRss: web.rss, webAnonymous: web.anonymous,
      keyFromPress: keys?.fromPress, keyFromKeydown: keys?.fromKeydown,
    };
  } finally {
    await app?.stop();
    await desktop.stop();
  }
}

// Script time of one typed character in cards of 1, 200 and 400 rows:
// the page's own work up to the layout of the change, beside the engine's
// own editing of a plain editable list of as many rows in the same page.
// WebKit rounds performance.now() to whole milliseconds, so each figure is
// a trimmed mean of many keystrokes, taken in rounds that alternate the
// card and the plain list so that both see the same load. Beside it, the
// CPU time the web process's main thread spends on one keystroke, its
// frame included: what other programs on the machine take does not count.
async function keystrokeScriptRun() {
  const desktop = await startDesktop();
  let app;
  try {
    const sizes = [1, 200, 400];
    await seed(desktop.dataFolder, sizes.length, (i) => rowsCard(sizes[i]));
    app = await startProgram(desktop);
    await app.driver.manage().setTimeouts({ script: 600000 });
    await readyTime(app.driver);
    await pointerOverPanel(desktop);
    const web = (await family(app.pid)).find(isWebProcess).pid;
    // Types KEYSTROKES / 4 characters at the end of the first row of the
    // editable element the given expression finds, a frame after each;
    // answers each one's script time, and the main thread's CPU time of the
    // whole round.
    const typeInto = async (find) => {
      const script = `
        const [prepare, done] = [arguments[0], arguments[arguments.length - 1]];
        (async () => {
          const editor = await (${find})();
          editor.focus();
          const range = document.createRange();
          range.selectNodeContents(editor.querySelector('li p') ?? editor);
          range.collapse(false);
          getSelection().removeAllRanges();
          getSelection().addRange(range);
          await new Promise((resolve) => requestAnimationFrame(resolve));
          if (prepare) return done();
          done(await (${keystrokeTimes})(${keystrokesPerRound}));
        })();`;
      await app.driver.executeAsyncScript(script, true);
      const before = await mainThreadCpuMs(web);
      const times = await app.driver.executeAsyncScript(script, false);
      return { times, cpu: (await mainThreadCpuMs(web)) - before };
    };
    const result = { floor: {}, cpu: {}, floorCpu: {} };
    for (const [i, rows] of sizes.entries()) {
      const card = { times: [], cpu: 0 };
      const plain = { times: [], cpu: 0 };
      const add = (into, { times, cpu }) => {
        into.times.push(...times);
        into.cpu += cpu;
      };
      for (let round = 0; round < keystrokeRounds; round++) {
        add(card, await typeInto(`async () => {
          const card = document.querySelector('[data-id="card-0000${i}"]');
          // A card out of sight has no editor until it comes near the view.
          card.scrollIntoView();
          const live = '.ProseMirror[contenteditable="true"]';
          while (!card.querySelector(live)) await new Promise((resolve) => requestAnimationFrame(resolve));
          return card.querySelector(live);
        }`));
        // The engine's own editing, in the same page: a plain editable list
        // of as many rows, with no editor behind it.
        add(plain, await typeInto(`async () => {
          let plain = document.querySelector('.plain-editable');
          if (plain?.dataset.rows !== '${rows}') {
            plain?.remove();
            plain = document.createElement('div');
            plain.className = 'plain-editable';
            plain.dataset.rows = '${rows}';
            plain.contentEditable = 'true';
            plain.innerHTML = '<ul>' + '<li><p>row number with some words</p></li>'.repeat(${rows}) + '</ul>';
            document.body.prepend(plain);
          }
          return plain;
        }`));
      }
      result[rows] = trimmedMean(card.times);
      result.floor[rows] = trimmedMean(plain.times);
      result.cpu[rows] = card.cpu / card.times.length;
      result.floorCpu[rows] = plain.cpu / plain.times.length;
    }
    return result;
  } finally {
    await app?.stop();
    await desktop.stop();
  }
}

// The host's store through the real bridge, timed in the page: save_note of
// a 1 KiB card and list_notes (the page has the parsed answer), with a small
// and a large folder; the floor reads the same files plainly.
async function storeRun() {
  const desktop = await startDesktop();
  let app;
  try {
    await seed(desktop.dataFolder, 10);
    app = await startProgram(desktop);
    await app.driver.manage().setTimeouts({ script: 600000 });
    await readyTime(app.driver);
    const timed = (command, args, times) =>
      app.driver.executeAsyncScript(`
        const [command, args, times, done] = arguments;
        (async () => {
          const post = () => window.webkit.messageHandlers.driftpocket.postMessage(JSON.stringify({ command, args }));
          const took = [];
          for (let i = 0; i < times; i++) {
            const start = performance.now();
            // The answer is JSON text, read as the page's bridge reads it.
            JSON.parse(await post());
            took.push(performance.now() - start);
          }
          took.sort((a, b) => a - b);
          done(took[took.length >> 1]);
        })();`, command, args, times);
    const content = `# Saved\n\n${'A line of words in a card that is saved. '.repeat(25)}`.slice(0, 1024);
    const save = { id: 'card-00001', list: 'today', content };
    // The floor: the same files read one after the other, nothing else.
    const plainRead = () => {
      const took = [];
      for (let i = 0; i < 5; i++) {
        const start = performance.now();
        const folder = join(desktop.dataFolder, 'notes', 'today');
        for (const name of readdirSync(folder)) readFileSync(join(folder, name), 'utf8');
        took.push(performance.now() - start);
      }
      return median(took);
    };
    const small = {
      bridge: await timed('get_settings', {}, 30),
      save: await timed('save_note', save, 30),
      list: await timed('list_notes', {}, 10),
      plainRead: plainRead(),
    };
    // The page takes in the new cards first (the folder watch tells it);
    // the timing is of the store, not of the page's busy main thread.
    const seeded = Date.now();
    await seed(desktop.dataFolder, storeCards);
    await waitFor(
      () => app.driver.executeScript(`return document.querySelectorAll('#cards .card').length`).then((n) => n >= storeCards),
      { message: 'the new cards on the board', timeout: idleTimeout },
    );
    await webProcessIdle(app.pid);
    const takenIn = Date.now() - seeded;
    const large = {
      save: await timed('save_note', save, 30),
      list: await timed('list_notes', {}, 5),
      plainRead: plainRead(),
      takenIn,
    };

    return { small, large };
  } finally {
    await app?.stop();
    await desktop.stop();
  }
}

// Wake-ups a second of the host and of its web process while the panel is
// hidden and nothing changes. The program is started as a user starts it:
// a WebDriver session is a live connection that wakes the host by itself.
// WebKit's one-off timers and idle worker threads end in the first seconds
// after hiding, so the count starts after a settling time.
async function hiddenWakeUpRun() {
  const desktop = await startDesktop();
  try {
    await seed(desktop.dataFolder, 10);
    const app = desktop.spawn(program, []);
    await waitFor(async () => (await panelWindow(desktop))?.viewable, { message: 'the panel', timeout: idleTimeout });
    const { webPid: web } = await webProcessIdle(app.pid);
    await desktop.x(program, '--hide');
    await waitFor(async () => !(await panelWindow(desktop))?.viewable, { message: 'hidden' });
    await sleep(wakeUpSettle * 1000);
    const [host, webProcess] = await Promise.all([wakeUpsOver(app.pid, wakeUpSpan), wakeUpsOver(web, wakeUpSpan)]);
    return { host, web: webProcess };
  } finally {
    await desktop.stop();
  }
}

// A board of one large card: from the process start to the board's ready
// mark, and to the card shown (its live editor, or its preview when it is
// too large to edit at once).
async function largeCardRun(bytes) {
  const desktop = await startDesktop();
  let app;
  try {
    await seed(desktop.dataFolder, 1, () => pastedLog(bytes));
    const started = await startOnce(desktop, {});
    app = started.app;
    const ready = (await readyTime(app.driver)) - started.processStart;
    const shown = await waitFor(
      () => app.driver.executeScript(`
        const shown = document.querySelector('.card .ProseMirror[contenteditable="true"], .card .large-card');
        return shown ? performance.timeOrigin + performance.now() : null;`),
      { message: 'the large card', timeout: 600000, interval: 20 },
    );
    return { ready, shown: shown - started.processStart };
  } finally {
    await app?.stop();
    await desktop.stop();
  }
}

// ---- the table ---------------------------------------------------------------

const all = {
  floor: [], boards: Object.fromEntries(boards.map((n) => [n, []])), keystroke: [], store: [], wakeUps: [],
  large: Object.fromEntries(largeSizes.map((n) => [n, []])),
};
for (let run = 0; run < runs; run++) {
  all.floor.push(await floorRun());
  for (const count of parts.has('boards') ? boards : []) {
    all.boards[count].push(await boardRun(count));
    console.error(`run ${run + 1}: ${count} cards`, JSON.stringify(all.boards[count].at(-1)));
  }
  if (parts.has('keystroke')) all.keystroke.push(await keystrokeScriptRun());
  if (parts.has('store')) all.store.push(await storeRun());
  if (parts.has('wakeups')) all.wakeUps.push(await hiddenWakeUpRun());
  for (const bytes of parts.has('large') ? largeSizes : []) {
    all.large[bytes].push(await largeCardRun(bytes));
    console.error(`run ${run + 1}: ${bytes / 1e6} MB card`, JSON.stringify(all.large[bytes].at(-1)));
  }
  console.error(`run ${run + 1} done`);
}
if (process.env.JSON) await writeFile(process.env.JSON, JSON.stringify(all, null, 2));

const of = (list, pick) => median(list.map(pick));
const floor = {
  firstPaint: of(all.floor, (r) => r.firstPaint),
  pss: of(all.floor, (r) => r.pss),
  webAnonymous: of(all.floor, (r) => r.webAnonymous),
  webCpuSeconds: of(all.floor, (r) => r.webCpuSeconds),
};
const smallest = boards[0];
const board = (count, pick) => of(all.boards[count], pick);
const ms = (value) => (Number.isNaN(value) ? '–' : `${Math.round(value)} ms`);
const ratio = (value, base) => `${(value / base).toFixed(2)}×`;

const lines = [`| Figure | Value | Against |`, `|---|---|---|`];
if (parts.has('boards')) lines.push(
  `| Start to first paint, ${smallest} cards | ${ms(board(smallest, (r) => r.firstPaint))} | floor ${ms(floor.firstPaint)}: ${ratio(board(smallest, (r) => r.firstPaint), floor.firstPaint)} |`,
  `| Total PSS after start, ${smallest} cards | ${mb(board(smallest, (r) => r.pss))} MB | floor ${mb(floor.pss)} MB: ${ratio(board(smallest, (r) => r.pss), floor.pss)} |`,
);
const base = board(boards.includes(50) ? 50 : smallest, (r) => r.webAnonymous);
for (const count of parts.has('boards') ? boards : []) {
  const idle = all.boards[count].every((r) => r.idle) ? '' : ` (not idle within ${idleTimeout / 1000} s)`;
  lines.push(
    `| Board ready, ${count} cards | ${ms(board(count, (r) => r.ready))}; the page's part, from its navigation: ${ms(board(count, (r) => r.pageReady))} | first paint ${ms(board(count, (r) => r.firstPaint))} |`,
    `| Web process when idle, ${count} cards | ${mb(board(count, (r) => r.webRss))} MB RSS, ${mb(board(count, (r) => r.webAnonymous))} MB anonymous | ${ratio(board(count, (r) => r.webAnonymous), base)} the ${boards.includes(50) ? 50 : smallest}-card figure; floor ${mb(floor.webAnonymous)} MB |`,
    `| Web-process CPU from start until idle, ${count} cards | ${board(count, (r) => r.webCpuSeconds).toFixed(1)} s${idle} | floor ${floor.webCpuSeconds.toFixed(1)} s |`,
    `| Then the pointer comes over the panel: the editors of the cards in sight, ${count} cards | ${board(count, (r) => r.arrivalCpuSeconds).toFixed(2)} s more CPU | |`,
    `| Keystroke to paint, ${count} cards (real keys) | ${ms(board(count, (r) => r.keyFromPress))} from the press, ${ms(board(count, (r) => r.keyFromKeydown))} from keydown | ${ms(board(count, (r) => r.keyFromKeydown) - board(smallest, (r) => r.keyFromKeydown))} more than ${smallest} cards, from keydown |`,
  );
}
for (const rows of parts.has('keystroke') ? [1, 200, 400] : [])
  lines.push(
    `| Script time per keystroke, card of ${rows} rows | ${of(all.keystroke, (r) => r[rows]).toFixed(1)} ms | a plain editable list of as many rows: ${of(all.keystroke, (r) => r.floor[rows]).toFixed(1)} ms |`,
    `| Web-process main-thread CPU per keystroke and its frame, card of ${rows} rows | ${of(all.keystroke, (r) => r.cpu[rows]).toFixed(1)} ms | the plain list: ${of(all.keystroke, (r) => r.floorCpu[rows]).toFixed(1)} ms |`,
  );
const store = (size, pick) => of(all.store, (r) => pick(r[size]));
if (parts.has('store')) lines.push(
  `| save_note of 1 KiB, 10 / ${storeCards} cards | ${store('small', (s) => s.save).toFixed(2)} / ${store('large', (s) => s.save).toFixed(2)} ms | bridge round trip ${store('small', (s) => s.bridge).toFixed(2)} ms |`,
  `| list_notes with the answer in the page, 10 / ${storeCards} cards | ${store('small', (s) => s.list).toFixed(1)} / ${store('large', (s) => s.list).toFixed(1)} ms | plain read ${store('large', (s) => s.plainRead).toFixed(1)} ms: ${ratio(store('large', (s) => s.list), store('large', (s) => s.plainRead))} |`,
  `| ${storeCards} cards written into the folder while the program runs: all on the board, the page idle again | ${ms(store('large', (s) => s.takenIn))} | |`,
);
if (parts.has('wakeups')) lines.push(
  `| Wake-ups of the hidden, idle host, ${wakeUpSpan} s from ${wakeUpSettle} s after hiding | ${of(all.wakeUps, (r) => r.host.perSecond)} a second | by thread (last run): ${JSON.stringify(all.wakeUps.at(-1).host.byThread)} |`,
  `| Same, its web process | ${of(all.wakeUps, (r) => r.web.perSecond)} a second | by thread (last run): ${JSON.stringify(all.wakeUps.at(-1).web.byThread)} |`,
);
for (const bytes of parts.has('large') ? largeSizes : []) {
  const large = (pick) => of(all.large[bytes], pick);
  lines.push(`| One pasted log of ${bytes / 1e6} MB: board ready, card shown | ${ms(large((r) => r.ready))}, ${ms(large((r) => r.shown))} | first paint of 10 cards ${ms(board(boards[0], (r) => r.firstPaint))} |`);
}
console.log(`\nMedians of ${runs} runs; load average ${(await readFile('/proc/loadavg', 'utf8')).split(' ').slice(0, 3).join(' ')}\n`);
lines.push(`| Floor | first paint ${ms(floor.firstPaint)}, PSS ${mb(floor.pss)} MB, web process ${mb(floor.webAnonymous)} MB anonymous, its CPU from start until idle ${floor.webCpuSeconds.toFixed(1)} s | |`);
console.log(lines.join('\n'));
