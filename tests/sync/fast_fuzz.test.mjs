// The fast sync fuzzer (fast_fuzz.mjs): schedules that once lost or doubled
// words, each kept with what it found, and a bounded run of fresh seeds.
//   DRIFTPOCKET_SYNC_FUZZ_SEEDS: how many fresh seeds (default 60)
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { replayLine, runSchedule } from './fast_fuzz.mjs';

const FOUND = [
  { seed: 1, steps: 120, found: 'deleting an empty card trashed the text another program had written into it meanwhile' },
  { seed: 2, steps: 120, found: 'a card in both lists after a sync: the older copy, with other words, went to the trash' },
  { seed: 4, steps: 120, found: 'a conflict copy taken in under a random id on each machine: the same text twice' },
  { seed: 9, steps: 120, found: 'another program changed a card whose move was under way: the board skipped that text and the move saved over it' },
  { seed: 11, steps: 120, found: 'a save removed the copy of the card in the other list, which another program had written there unseen' },
  { seed: 12, steps: 120, found: 'deleting an empty card trashed the words the other machine had typed into it meanwhile' },
  { seed: 65, steps: 120, found: 'a listing while an empty card\'s deletion was on its way showed another program\'s text in it, which the deletion then took' },
];

const fresh = Number(process.env.DRIFTPOCKET_SYNC_FUZZ_SEEDS ?? 60);
const STEPS = 120;
// Fresh seeds start past those kept above; each CI run takes the same ones.
const FIRST_FRESH = 1001;

const explain = ({ seed, steps, faults }) => `${faults.join('\n')}\nreplay: ${replayLine(seed, steps)}`;

describe('sync fuzzer, fast variant', () => {
  for (const row of FOUND) {
    test(`seed ${row.seed}, ${row.steps} steps: once ${row.found}`, async () => {
      const result = await runSchedule(row.seed, row.steps);
      assert.deepEqual(result.faults, [], explain(result));
    });
  }

  test(`${fresh} fresh schedules of ${STEPS} steps lose no word`, async () => {
    const failed = [];
    let lost = 0;
    for (let seed = FIRST_FRESH; seed < FIRST_FRESH + fresh; seed++) {
      const result = await runSchedule(seed, STEPS);
      lost += result.words.lost;
      if (result.faults.length) failed.push(result);
    }
    assert.deepEqual(failed.map(({ seed }) => seed), [], `${lost} words lost\n${failed.map(explain).join('\n\n')}`);
  });
});
