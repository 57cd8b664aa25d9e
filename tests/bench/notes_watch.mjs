// Figures of the notes folder watch in the real program under Xvfb (not a
// test; run by hand):
//   wake-ups of each host thread while the panel is hidden and nothing
//   changes (the watcher must add none: GIO's inotify monitor waits in the
//   kernel), and
//   time from another program's write of a card file to `notes-changed`
//   reaching the page (median of RUNS writes).
//
//   DRIFTPOCKET_PROGRAM=out/dev/src/driftpocket node tests/bench/notes_watch.mjs
//   env: IDLE_SECONDS (default 20), RUNS (default 9)
import { appendFile, mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { call, panelWindow, recordEvents, recordedEvents, startDesktop, startProgram, waitFor } from '../e2e/desktop.mjs';

const idleSeconds = Number(process.env.IDLE_SECONDS ?? 20);
const runs = Number(process.env.RUNS ?? 9);

// Context switches of every thread of the process, by thread id: each is one
// wake-up of a thread that slept (voluntary) or was put aside (involuntary).
async function switchesByThread(pid) {
  const threads = new Map();
  for (const tid of await readdir(`/proc/${pid}/task`)) {
    try {
      const status = await readFile(`/proc/${pid}/task/${tid}/status`, 'utf8');
      const field = (name) => Number(status.match(new RegExp(`^${name}:\\s+(\\d+)`, 'm'))?.[1] ?? 0);
      threads.set(tid, {
        name: status.match(/^Name:\s+(.*)$/m)?.[1] ?? '?',
        switches: field('voluntary_ctxt_switches') + field('nonvoluntary_ctxt_switches'),
      });
    } catch {}
  }
  return threads;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const desktop = await startDesktop();
let app;
try {
  const today = join(desktop.dataFolder, 'notes', 'today');
  await mkdir(today, { recursive: true });
  await writeFile(join(today, 'bench-card.md'), '# Bench\n');
  app = await startProgram(desktop);
  const { driver, pid } = app;
  await recordEvents(driver, ['notes-changed']);
  await call(driver, 'list_notes');

  await call(driver, 'hide_panel');
  await waitFor(async () => !(await panelWindow(desktop))?.viewable, { message: 'hidden' });
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const before = await switchesByThread(pid);
  await new Promise((resolve) => setTimeout(resolve, idleSeconds * 1000));
  const after = await switchesByThread(pid);
  const rows = [...after].map(([tid, { name, switches }]) => ({
    thread: `${name} (${tid})`,
    wakeUpsPerSecond: Number(((switches - (before.get(tid)?.switches ?? 0)) / idleSeconds).toFixed(2)),
  }));
  console.log(`## host wake-ups, hidden and idle, ${idleSeconds} s`);
  console.table(rows);

  const latencies = [];
  for (let i = 0; i < runs; i++) {
    const seen = (await recordedEvents(driver)).length;
    const written = Date.now();
    await appendFile(join(today, 'bench-card.md'), `line ${i}\n`);
    const event = await waitFor(async () => (await recordedEvents(driver))[seen], { message: 'notes-changed', interval: 10 });
    const at = await driver.executeScript('return performance.timeOrigin + arguments[0]', event.at);
    latencies.push(at - written);
    await call(driver, 'list_notes');
    await new Promise((resolve) => setTimeout(resolve, 300));
  }
  console.log('## outside write → notes-changed in the page (ms)');
  console.log({ median: Math.round(median(latencies)), all: latencies.map(Math.round) });
} finally {
  await app?.stop();
  await desktop.stop();
}
