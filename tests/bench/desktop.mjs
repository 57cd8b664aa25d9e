// Figures of the real program under Xvfb (not a test; run by hand):
//   start-up to the page's first paint,
//   resident memory of the host and its WebKit processes after start and
//   after N show/hide cycles,
//   CPU of the idle program with the panel hidden, and shown with the
//   pointer resting on it.
//
//   DRIFTPOCKET_PROGRAM=out/dev/src/driftpocket node tests/bench/desktop.mjs [cycles]
import { readFile, readdir } from 'node:fs/promises';
import { call, panelWindow, startDesktop, startProgram, waitFor } from '../e2e/desktop.mjs';

const cycles = Number(process.argv[2] ?? 500);
const idleSeconds = Number(process.env.IDLE_SECONDS ?? 20);
const ticksPerSecond = 100; // USER_HZ on Linux

async function stat(pid) {
  const text = await readFile(`/proc/${pid}/stat`, 'utf8');
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return {
    comm: text.slice(text.indexOf('(') + 1, text.lastIndexOf(')')),
    ppid: Number(fields[1]),
    cpuTicks: Number(fields[11]) + Number(fields[12]),
    startTicks: Number(fields[19]),
  };
}

// The host and every process below it (the WebKit web and network processes).
async function family(root) {
  const all = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      all.push({ pid: Number(entry), ...(await stat(entry)) });
    } catch {}
  }
  const members = new Set([root]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const p of all)
      if (members.has(p.ppid) && !members.has(p.pid)) {
        members.add(p.pid);
        grew = true;
      }
  }
  return all.filter((p) => members.has(p.pid));
}

async function memory(pid) {
  const rollup = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8');
  const kb = (name) => Number(rollup.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0);
  return { rss: kb('Rss'), pss: kb('Pss') };
}

async function memoryTable(root) {
  const rows = [];
  for (const p of await family(root)) rows.push({ process: p.comm, pid: p.pid, ...(await memory(p.pid)) });
  const total = rows.reduce((sum, r) => ({ rss: sum.rss + r.rss, pss: sum.pss + r.pss }), { rss: 0, pss: 0 });
  return { rows, total };
}

async function cpuOver(root, seconds) {
  const before = new Map((await family(root)).map((p) => [p.pid, p]));
  const started = Date.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const elapsed = (Date.now() - started) / 1000;
  const rows = [];
  for (const p of await family(root)) {
    const ticks = p.cpuTicks - (before.get(p.pid)?.cpuTicks ?? 0);
    rows.push({ process: p.comm, percentOfACore: Number(((ticks / ticksPerSecond / elapsed) * 100).toFixed(2)) });
  }
  return rows;
}

function print(title, value) {
  console.log(`\n## ${title}`);
  console.log(typeof value === 'string' ? value : JSON.stringify(value, null, 2));
}

const desktop = await startDesktop();
let app;
try {
  const btime = Number((await readFile('/proc/stat', 'utf8')).match(/^btime (\d+)/m)[1]);
  app = await startProgram(desktop);
  const { driver, pid } = app;

  // Start-up: from the process's start to the page's first paint, both as
  // wall-clock times.
  const processStart = btime * 1000 + ((await stat(pid)).startTicks / ticksPerSecond) * 1000;
  const paint = await waitFor(
    () =>
      driver.executeScript(`
        const entry = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint')
          ?? performance.getEntriesByType('paint')[0];
        return entry ? { name: entry.name, at: performance.timeOrigin + entry.startTime,
                         navigationStart: performance.timeOrigin } : null;`),
    { message: 'a paint entry' },
  );
  print('start-up', {
    'process start → navigation start (ms)': Math.round(paint.navigationStart - processStart),
    [`process start → ${paint.name} (ms)`]: Math.round(paint.at - processStart),
    note: 'process start time has 10 ms resolution',
  });

  await new Promise((resolve) => setTimeout(resolve, 3000)); // let the page settle
  const afterStart = await memoryTable(pid);
  print('memory after start (kB)', afterStart);

  // Show/hide cycles the way the user makes them: the global shortcut
  // toggles the panel, the page plays its animations and answers finish_hide.
  const shortcut = 'super+alt+n';
  const panel = await panelWindow(desktop);
  await desktop.x('xdotool', 'windowactivate', '--sync', panel.id).catch(() => {});
  const cycleStarted = Date.now();
  for (let i = 0; i < cycles; i++) {
    await desktop.x('xdotool', 'key', shortcut);
    await waitFor(async () => !(await panelWindow(desktop))?.viewable, { message: `hidden (cycle ${i})`, interval: 20 });
    await desktop.x('xdotool', 'key', shortcut);
    await waitFor(async () => (await panelWindow(desktop))?.viewable, { message: `shown (cycle ${i})`, interval: 20 });
    await waitFor(async () => (await desktop.x('xdotool', 'getactivewindow')).trim() === panel.id, {
      message: `focused (cycle ${i})`,
      interval: 20,
    });
  }
  print('show/hide cycles', { cycles, seconds: (Date.now() - cycleStarted) / 1000 });
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const afterCycles = await memoryTable(pid);
  print(`memory after ${cycles} cycles (kB)`, afterCycles);
  print('growth (kB)', { rss: afterCycles.total.rss - afterStart.total.rss, pss: afterCycles.total.pss - afterStart.total.pss });

  // Idle: shown with the pointer resting on a card area, then hidden.
  await desktop.x('xdotool', 'mousemove', panel.x + 200, panel.y + 300);
  await new Promise((resolve) => setTimeout(resolve, 2000));
  print(`CPU shown, pointer resting, ${idleSeconds} s`, await cpuOver(pid, idleSeconds));
  await call(driver, 'hide_panel');
  await waitFor(async () => !(await panelWindow(desktop))?.viewable, { message: 'hidden' });
  await new Promise((resolve) => setTimeout(resolve, 2000));
  print(`CPU hidden, ${idleSeconds} s`, await cpuOver(pid, idleSeconds));
} finally {
  await app?.stop();
  await desktop.stop();
}
