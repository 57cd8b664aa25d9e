// Runs the real-engine sync fuzzer (sync_fuzz.mjs) over many seeds on one
// pair of machines and reports how many schedules ran, how many words they
// checked and lost, and each failing seed with its log and replay line.
// Real time makes a replay fail again only now and then, so every change of
// every card file (or, with --trace, of the files holding one word) is
// followed and shown with the log of a seed that fails.
//
//   DRIFTPOCKET_PROGRAM=out/dev/src/driftpocket node tests/e2e/run_sync_fuzz.mjs [--from N] [--count N] [--steps N]
//   … --seed N [--steps N] [--log] [--trace WORD]
import { startMachines } from './machines.mjs';
import { realReplayLine, runRealSchedule } from './sync_fuzz.mjs';
import { runnerArguments } from '../sync/schedule.mjs';

const values = runnerArguments({ count: 10, steps: 30 });
const { steps, seeds } = values;

const totals = { schedules: 0, failed: 0, checked: 0, lost: 0, keysLost: 0 };
const started = Date.now();
let pair = null;
// Stopped by hand: the desktops, daemons and programs go with the runner.
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.once(signal, async () => {
    console.log(`stopped by ${signal} after ${totals.schedules} schedules`);
    await pair?.stop();
    process.exit(130);
  });
}
try {
  for (const seed of seeds) {
    pair ??= await startMachines();
    const lines = [];
    const result = await runRealSchedule(pair, seed, steps, {
      log: (line) => (values.log ? console.log(line) : lines.push(line)),
      traced: values.trace ?? '',
    });
    totals.schedules++;
    totals.checked += result.words.checked;
    totals.lost += result.words.lost;
    totals.keysLost += result.keysLost;
    if (result.faults.length) {
      totals.failed++;
      console.log(`seed ${seed}: ${result.faults.length} faults`);
      for (const line of lines) console.log(`  ${line}`);
      for (const fault of result.faults) console.log(`  fault: ${fault}`);
      console.log(`  replay: ${realReplayLine(seed, steps)}`);
      // A pair that failed may be in any state: the next seed gets a new one.
      await pair.stop();
      pair = null;
    }
    console.log(`… ${totals.schedules} schedules, ${totals.failed} failed, ${totals.lost} of ${totals.checked} words lost, ` +
      `${totals.keysLost} typings that did not reach their card (${Math.round((Date.now() - started) / 1000)} s)`);
  }
} finally {
  await pair?.stop();
}
console.log(`${totals.schedules} real-engine schedules of ${steps} steps: ${totals.failed} failed; ` +
  `${totals.lost} of ${totals.checked} words lost; ${totals.keysLost} typings did not reach their card`);
process.exitCode = totals.failed ? 1 : 0;
