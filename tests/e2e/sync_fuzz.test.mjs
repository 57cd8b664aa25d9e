// The sync fuzzer on two real machines (sync_fuzz.mjs): a handful of seeds,
// and the seeds that once found a fault, each with what it found.
//   DRIFTPOCKET_SYNC_FUZZ_REAL_SEEDS: how many fresh seeds (default 3)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startMachines } from './machines.mjs';
import { realReplayLine, runRealSchedule } from './sync_fuzz.mjs';

const FOUND = [
  { seed: 33016, steps: 30, found: 'one version kept as the same copy on both machines, each mark with its own time, stood twice' },
  { seed: 34039, steps: 30, found: 'a copy of a copy held what its first card was written with again: the same text twice' },
  { seed: 35377, steps: 30, found: 'a card the user was in when the other machine moved it stayed in its old list once the user left it' },
  { seed: 37180, steps: 30, found: 'a copy of a copy and a copy of its first card kept one text: the same text twice' },
];

const STEPS = 20;
const fresh = Number(process.env.DRIFTPOCKET_SYNC_FUZZ_REAL_SEEDS ?? 3);
const rows = [
  ...FOUND,
  ...Array.from({ length: fresh }, (_, i) => ({ seed: 1001 + i, steps: STEPS, found: null })),
];

describe('sync fuzzer on two machines with Syncthing', () => {
  let pair;

  before(async () => {
    pair = await startMachines();
  });

  after(async () => {
    await pair?.stop();
  });

  for (const { seed, steps, found } of rows) {
    test(`seed ${seed}, ${steps} steps${found ? `: once ${found}` : ''}`, async () => {
      const lines = [];
      const result = await runRealSchedule(pair, seed, steps, { log: (line) => lines.push(line) });
      assert.deepEqual(result.faults, [], `${lines.join('\n')}\n${result.faults.join('\n')}\nreplay: ${realReplayLine(seed, steps)}`);
    });
  }
});
