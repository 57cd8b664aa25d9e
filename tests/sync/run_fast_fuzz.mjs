// Runs the fast sync fuzzer over many seeds and reports how many schedules
// ran, how many words they checked and lost, and each failing seed with the
// line that replays it (with --shrink, cut to the fewest steps that still fail).
//
//   node tests/sync/run_fast_fuzz.mjs [--from N] [--count N] [--steps N] [--shrink]
//   node tests/sync/run_fast_fuzz.mjs --seed N [--steps N] [--log] [--trace WORD]
import { replayLine, runSchedule, shrink } from './fast_fuzz.mjs';
import { runnerArguments } from './schedule.mjs';

const values = runnerArguments({ count: 100, steps: 120, options: { shrink: { type: 'boolean', default: false } } });
const { steps, seeds } = values;

const totals = { schedules: 0, failed: 0, checked: 0, lost: 0 };
const started = Date.now();
for (const seed of seeds) {
  const result = await runSchedule(seed, steps, { log: values.log || values.trace ? console.log : undefined, traced: values.trace });
  totals.schedules++;
  totals.checked += result.words.checked;
  totals.lost += result.words.lost;
  if (result.faults.length) {
    totals.failed++;
    const shortest = values.shrink ? await shrink(seed, steps) : steps;
    console.log(`seed ${seed}: ${result.faults.length} faults, first: ${result.faults[0]}`);
    if (values.log) for (const fault of result.faults) console.log(`  ${fault}`);
    console.log(`  replay: ${replayLine(seed, shortest)}`);
  }
  if (totals.schedules % 100 === 0) console.log(`… ${totals.schedules} schedules, ${totals.failed} failed, ${totals.lost} of ${totals.checked} words lost`);
}
const seconds = ((Date.now() - started) / 1000).toFixed(0);
console.log(`${totals.schedules} schedules of ${steps} steps in ${seconds} s: ${totals.failed} failed; ${totals.lost} of ${totals.checked} words lost`);
process.exitCode = totals.failed ? 1 : 0;
