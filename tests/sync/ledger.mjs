// What a fuzzed schedule put into two synced notes folders, word by word,
// and what must hold once both machines have settled.
import { readFileSync } from 'node:fs';
import { wordsIn } from './words.mjs';

const CARD_FILE = /^(today|someday)\/[A-Za-z0-9-]{1,64}\.md$/;
export const isCardFile = (path) => CARD_FILE.test(path);

export class WordLedger {
  constructor() {
    this.words = new Map();
  }

  // A word the user typed on a machine: it counts once it reached a file.
  typed(word, side) {
    this.words.set(word, { origin: 'typed', side, saved: false, dropped: false });
  }

  // A word another program wrote (or the command line made a card of).
  written(word, side, origin) {
    this.words.set(word, { origin, side, saved: true, dropped: false });
  }

  // Words found in a file have been saved.
  sawText(text) {
    for (const word of wordsIn(text)) {
      const entry = this.words.get(word);
      if (entry) entry.saved = true;
    }
  }

  // The machine's program ended at once: what it had not saved yet was
  // only in its memory, and may be gone.
  programEnded(side) {
    for (const entry of this.words.values()) if (entry.side === side && !entry.saved) entry.dropped = true;
  }

  // Another program writes `text`, which it read a while ago, over `file`:
  // words the file holds by now that the text leaves out are that
  // program's doing, like words a user deletes.
  writingOver(file, text) {
    let now;
    try {
      now = readFileSync(file, 'utf8');
    } catch {
      return;
    }
    const kept = wordsIn(text);
    for (const word of wordsIn(now)) {
      const entry = this.words.get(word);
      if (entry && !kept.has(word)) entry.dropped = true;
    }
  }

  expected() {
    return [...this.words].filter(([, entry]) => !entry.dropped).map(([word, entry]) => ({ word, ...entry }));
  }
}

// The faults of a settled pair of machines. Each machine: { name, files (its
// card folders' files by "<list>/<name>"), shown (the texts its board
// shows, one per card), marks (failed-save marks shown) }.
export function faultsAtEnd(machines, ledger) {
  const faults = [];
  const [a, b] = machines;
  const paths = new Set([...Object.keys(a.files), ...Object.keys(b.files)]);
  const differing = [...paths].filter((path) => a.files[path] !== b.files[path]).sort();
  if (differing.length) faults.push(`folders differ: ${differing.join(', ')}`);

  for (const machine of machines) {
    const cardTexts = Object.entries(machine.files).filter(([path]) => isCardFile(path)).map(([, text]) => text);
    const leftOver = Object.keys(machine.files).filter((path) => !isCardFile(path));
    if (leftOver.length) faults.push(`files not taken in as cards on the ${machine.name}: ${leftOver.join(', ')}`);
    const onDisk = new Set(cardTexts.flatMap((text) => [...wordsIn(text)]));
    const onBoard = new Set(machine.shown.flatMap((text) => [...wordsIn(text)]));
    for (const { word, origin, side } of ledger.expected()) {
      if (!onDisk.has(word)) faults.push(`lost: ${word} (${origin} on ${machines[side].name}) in no card file on the ${machine.name}`);
      else if (!onBoard.has(word)) faults.push(`not shown: ${word} (${origin} on ${machines[side].name}) on no card of the ${machine.name}'s board`);
    }
    const seen = new Set();
    for (const text of cardTexts) {
      if (wordsIn(text).size === 0) continue;
      if (seen.has(text)) faults.push(`text doubled on the ${machine.name}: ${JSON.stringify(text)}`);
      seen.add(text);
    }
    for (const mark of machine.marks) faults.push(`failed-save mark on the ${machine.name}: ${mark}`);
  }
  return faults;
}

// How many expected words a fault list says are gone, and how many were checked.
export function wordCounts(faults, ledger) {
  const lost = new Set(faults.filter((fault) => fault.startsWith('lost: ')).map((fault) => fault.split(' ')[1]));
  return { checked: ledger.expected().length, lost: lost.size };
}
