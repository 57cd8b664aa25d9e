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
  { seed: 10014, steps: 120, found: 'a copy of the very version its card held went to the trash, and the card\'s newer text from the other machine replaced that version' },
  { seed: 10215, steps: 120, found: 'a save on its way when a listing brought another program\'s version replaced it, and the program was killed before its next save kept it' },
  { seed: 10327, steps: 120, found: 'each machine kept the other\'s text beside its own, and one card got its old text back: the same text twice' },
  { seed: 10381, steps: 120, found: 'deleting an empty card trashed the file another program had made anew after the listing' },
  { seed: 11102, steps: 120, found: 'both machines kept one version under the same id, in different lists: the card showed on neither board' },
  { seed: 12090, steps: 120, found: 'a move onto another version of the card kept it without telling the page' },
  { seed: 12852, steps: 120, found: 'a version kept under an id that the other list already held: two cards of one id' },
  { seed: 13125, steps: 120, found: 'a card in both lists while the sync tool carried a move: its new place went to the trash, its old one went with the move' },
  { seed: 17239, steps: 120, found: 'two moves of a card in a row: a listing between their answers put the card back in the list of the first' },
  { seed: 17296, steps: 120, found: 'a version the host kept that the sync tool also made a conflict copy of: the same text twice' },
  { seed: 17572, steps: 120, found: 'deleting a card whose first save was on its way took another program\'s version of it' },
  { seed: 17845, steps: 120, found: 'deleting an empty card the other machine had written into and moved: kept as a copy beside the card itself' },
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
