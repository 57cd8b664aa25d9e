// What /proc tells about a program and the processes below it (the WebKit
// web and network processes): CPU, memory and wake-ups.
import { readFile, readdir } from 'node:fs/promises';
import { processFamily as family, processStat } from '../../e2e/desktop.mjs';

export { family };

export const ticksPerSecond = 100; // USER_HZ on Linux

// The wall-clock time a process started, in ms (10 ms resolution).
export async function startedAt(pid) {
  const btime = Number((await readFile('/proc/stat', 'utf8')).match(/^btime (\d+)/m)[1]);
  return btime * 1000 + (processStat(pid).startTicks / ticksPerSecond) * 1000;
}

export const isWebProcess = (p) => p.comm.startsWith('WebKitWebProces');

export async function memory(pid) {
  const rollup = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8');
  const kb = (name) => Number(rollup.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0);
  return { rss: kb('Rss'), pss: kb('Pss'), anonymous: kb('Anonymous') };
}

// Memory of each process of the family and the totals, in kB.
export async function memoryTable(root) {
  const rows = [];
  for (const p of await family(root)) rows.push({ process: p.comm, pid: p.pid, ...(await memory(p.pid)) });
  const total = { rss: 0, pss: 0, anonymous: 0 };
  for (const r of rows) for (const key of Object.keys(total)) total[key] += r[key];
  return { rows, total };
}

// Share of a core each process of the family used over the next `seconds`.
export async function cpuOver(root, seconds) {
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

// Context switches of every thread of one process: each voluntary switch is
// a thread going to sleep, so their growth counts wake-ups.
async function switches(pid) {
  const threads = new Map();
  for (const tid of await readdir(`/proc/${pid}/task`)) {
    try {
      const status = await readFile(`/proc/${pid}/task/${tid}/status`, 'utf8');
      const count = (name) => Number(status.match(new RegExp(`^${name}:\\s+(\\d+)`, 'm'))?.[1] ?? 0);
      const name = status.match(/^Name:\s+(.*)$/m)?.[1] ?? '?';
      threads.set(tid, { name, count: count('voluntary_ctxt_switches') + count('nonvoluntary_ctxt_switches') });
    } catch {}
  }
  return threads;
}

// Wake-ups a second of one process over the next `seconds`, in all and by
// thread name (threads that never woke are left out).
export async function wakeUpsOver(pid, seconds) {
  const before = await switches(pid);
  const started = Date.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = await switches(pid);
  const elapsed = (Date.now() - started) / 1000;
  const byThread = {};
  let total = 0;
  for (const [tid, { name, count }] of after) {
    const woke = count - (before.get(tid)?.count ?? 0);
    if (woke <= 0) continue;
    total += woke;
    byThread[name] = Number(((byThread[name] ?? 0) + woke / elapsed).toFixed(2));
  }
  return { perSecond: Number((total / elapsed).toFixed(2)), byThread };
}

// CPU time a process's main thread has run, in ms (nanosecond resolution,
// unlike the clock ticks of /proc/<pid>/stat).
export async function mainThreadCpuMs(pid) {
  return Number((await readFile(`/proc/${pid}/task/${pid}/schedstat`, 'utf8')).split(' ')[0]) / 1e6;
}
