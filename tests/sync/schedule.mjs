import { parseArgs } from 'node:util';

// The steps of a fuzzed schedule: each a kind drawn by its weight, taken on
// a machine drawn at random. `run` has `random`, `machines`, `step(kind,
// machine)` (answers what it did, or null when it found nothing to act on)
// and `log`; `afterStep` runs after every step.
export async function runSteps(run, steps, weights, afterStep) {
  for (let n = 0; n < steps; n++) {
    const machine = run.random.pick(run.machines);
    const kind = run.random.weighted(weights);
    const line = await run.step(kind, machine);
    if (line) run.log?.(`${n}: ${machine.name}: ${line}`);
    await afterStep();
  }
}

// What a fuzz runner's command line asks for: the seeds (--from N --count N,
// or one --seed N), the steps of each (--steps N), --log, --trace WORD, and
// the runner's own `options` (as parseArgs takes them).
export function runnerArguments({ count, steps, options = {} }) {
  const { values } = parseArgs({
    options: {
      seed: { type: 'string' },
      from: { type: 'string', default: '1' },
      count: { type: 'string', default: String(count) },
      steps: { type: 'string', default: String(steps) },
      log: { type: 'boolean', default: false },
      trace: { type: 'string' },
      ...options,
    },
  });
  const seeds = values.seed !== undefined
    ? [Number(values.seed)]
    : Array.from({ length: Number(values.count) }, (_, i) => Number(values.from) + i);
  return { ...values, steps: Number(values.steps), seeds };
}
