// Figures of the real program under Xvfb (not a test; run by hand):
//   start-up to the page's first paint,
//   resident memory of the host and its WebKit processes after start,
//   every CHECKPOINT show/hide cycles, after N cycles and after a rest
//   (private anonymous memory per process shows a steady climb apart from a
//   plateau; RSS and PSS also move with other programs that share libraries),
//   CPU of the idle program with the panel hidden, and shown with the
//   pointer resting on it.
//
//   DRIFTPOCKET_PROGRAM=out/dev/src/driftpocket node tests/bench/desktop.mjs [cycles]
//   env: CARDS (cards on the board, default 6), CHECKPOINT (default cycles/5),
//        REST_SECONDS (default 30), IDLE_SECONDS (default 20)
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { call, panelWindow, startDesktop, startProgram, waitFor } from '../e2e/desktop.mjs';
import { cpuOver, memoryTable, startedAt, wakeUpsOver } from './support/processes.mjs';

const cycles = Number(process.argv[2] ?? 500);
const idleSeconds = Number(process.env.IDLE_SECONDS ?? 20);
const restSeconds = Number(process.env.REST_SECONDS ?? 30);
const cardCount = Number(process.env.CARDS ?? 6);
// Anonymous memory of each kind of process (host, web process, network
// process) and the totals.
function summary(table) {
  const anonymous = {};
  for (const r of table.rows) anonymous[r.process] = (anonymous[r.process] ?? 0) + r.anonymous;
  return { anonymous, total: table.total };
}

function checkpointTable(checkpoints) {
  const kinds = [...new Set(checkpoints.flatMap((c) => Object.keys(c.anonymous)))];
  const columns = ['cycles', ...kinds.map((k) => `${k} anon`), 'total anon', 'total PSS', 'total RSS', 'elements'];
  const lines = checkpoints.map((c) =>
    [c.label ?? c.cycles, ...kinds.map((k) => c.anonymous[k] ?? 0), c.total.anonymous, c.total.pss, c.total.rss,
     c.page.elements].join('\t'),
  );
  return [columns.join('\t'), ...lines].join('\n');
}

// Cards of both kinds on the board, so the show and hide animate cards too.
async function seedCards(desktop) {
  for (let i = 0; i < cardCount; i++) {
    const folder = join(desktop.dataFolder, 'notes', 'today');
    await mkdir(folder, { recursive: true });
    const body = i % 2 ? `- [ ] task ${i}\n- [x] done ${i}` : `Note ${i} with [a link](https://example.com/${i}).`;
    await writeFile(join(folder, `card-${i}.md`), `# Card ${i}\n\n${body}\n`);
  }
}

function print(title, value) {
  console.log(`\n## ${title}`);
  console.log(typeof value === 'string' ? value : JSON.stringify(value, null, 2));
}

const desktop = await startDesktop();
let app;
try {
  await seedCards(desktop);
  app = await startProgram(desktop);
  const { driver, pid } = app;

  // Start-up: from the process's start to the page's first paint, both as
  // wall-clock times.
  const processStart = await startedAt(pid);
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
  // Memory is read every `checkpoint` cycles, so a plateau and a steady
  // climb look different; the page's own counts (elements, running
  // animations) show whether it keeps anything per show.
  const checkpoint = Number(process.env.CHECKPOINT ?? Math.max(1, Math.round(cycles / 5)));
  const pageCounts = () => driver.executeScript(`return { elements: document.getElementsByTagName('*').length };`);
  const checkpoints = [{ cycles: 0, ...summary(afterStart), page: await pageCounts() }];
  // A press that comes before the window manager's focus has reached the
  // panel brings the panel to the front instead of hiding it; such a press
  // is made again, and counted.
  let repeatedPresses = 0;
  const toggleTo = async (viewable, cycle) => {
    for (let press = 0; ; press++) {
      await desktop.x('xdotool', 'key', shortcut);
      try {
        await waitFor(async () => Boolean((await panelWindow(desktop))?.viewable) === viewable, {
          message: `${viewable ? 'shown' : 'hidden'} (cycle ${cycle})`,
          interval: 20,
          timeout: 3000,
        });
        return;
      } catch (error) {
        if (press === 2) throw error;
        repeatedPresses++;
      }
    }
  };
  const cycleStarted = Date.now();
  for (let i = 0; i < cycles; i++) {
    await toggleTo(false, i);
    await toggleTo(true, i);
    await waitFor(async () => (await desktop.x('xdotool', 'getactivewindow')).trim() === panel.id, {
      message: `focused (cycle ${i})`,
      interval: 20,
    });
    if ((i + 1) % checkpoint === 0 && i + 1 < cycles) {
      checkpoints.push({ cycles: i + 1, ...summary(await memoryTable(pid)), page: await pageCounts() });
      console.log(JSON.stringify(checkpoints.at(-1)));
    }
  }
  print('show/hide cycles', { cycles, seconds: (Date.now() - cycleStarted) / 1000, repeatedPresses });
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const afterCycles = await memoryTable(pid);
  checkpoints.push({ cycles, ...summary(afterCycles), page: await pageCounts() });
  print(`memory after ${cycles} cycles (kB)`, afterCycles);
  const growth = (from, to) => Object.fromEntries(Object.keys(from.total).map((key) => [key, to.total[key] - from.total[key]]));
  print('growth (kB)', growth(afterStart, afterCycles));
  const firstCheckpoint = checkpoints.length > 2 ? checkpoints[1] : null;
  if (firstCheckpoint)
    print(`growth after the first ${firstCheckpoint.cycles} cycles (kB)`, growth(firstCheckpoint, afterCycles));
  await new Promise((resolve) => setTimeout(resolve, restSeconds * 1000));
  checkpoints.push({ label: `+${restSeconds} s`, ...summary(await memoryTable(pid)), page: await pageCounts() });
  print('memory over the cycles (kB)', checkpointTable(checkpoints));

  // Idle: shown with the pointer resting on a card area, then hidden.
  await desktop.x('xdotool', 'mousemove', panel.x + 200, panel.y + 300);
  await new Promise((resolve) => setTimeout(resolve, 2000));
  print(`CPU shown, pointer resting, ${idleSeconds} s`, await cpuOver(pid, idleSeconds));
  await call(driver, 'hide_panel');
  await waitFor(async () => !(await panelWindow(desktop))?.viewable, { message: 'hidden' });
  await new Promise((resolve) => setTimeout(resolve, 2000));
  print(`CPU hidden, ${idleSeconds} s`, await cpuOver(pid, idleSeconds));
  print(`wake-ups of the hidden host, ${idleSeconds} s`, await wakeUpsOver(pid, idleSeconds));
} finally {
  await app?.stop();
  await desktop.stop();
}
