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
