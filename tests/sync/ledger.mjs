// What a fuzzed schedule put into two synced notes folders, word by word,
// and what must hold once both machines have settled.
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';
import { shownPart, wordsIn } from './words.mjs';

const CARD_FILE = /^(today|someday)\/[A-Za-z0-9-]{1,64}\.md$/;
export const isCardFile = (path) => CARD_FILE.test(path);
const CARD_NAME = /^[A-Za-z0-9-]{1,64}\.md$/;
const idOf = (path) => basename(path, '.md');

// Whether a card file is the second file of one card: the same id in the
// other list with the very same text. The program lists such a card once
// and leaves both files, since the sync tool's deletion of the one a move
// left may still be on its way; this is the someday one.
export function isSecondFile(files, path) {
  const [list, name] = path.split('/');
  return list === 'someday' && files[`today/${name}`] === files[path];
}
// The front matter line that marks a card as another version of a card.
const CONFLICT_MARK = /^---\n(?:.*\n)*?conflict-of: \S/;

export class WordLedger {
  constructor() {
    this.words = new Map();
    // Cards the users made (with the New note button or the command line)
    // and cards they typed into: any other card is a copy a program kept,
    // which must say so until the user edits it.
    this.madeCards = new Set();
    this.editedCards = new Set();
    this.quickNotes = new Map();
  }

  made(id) {
    this.madeCards.add(id);
  }

  edited(id) {
    this.editedCards.add(id);
  }

  // A card whose note of its conflict may be gone: one the users made, or
  // one they edited.
  mayBeUnmarked(id) {
    return this.madeCards.has(id) || this.editedCards.has(id);
  }

  // A word the user typed on a machine: it counts once it reached a file.
  typed(word, side) {
    this.words.set(word, { origin: 'typed', side, saved: false, dropped: false });
  }

  // A word another program wrote (or the command line made a card of).
  written(word, side, origin) {
    this.words.set(word, { origin, side, saved: true, dropped: false });
    if (origin === 'quick note') this.quickNotes.set(word, null);
  }

  // Words found in a card file have been saved; the first file found with
  // a quick note's word is the card the command line made.
  sawFile(path, text) {
    for (const word of wordsIn(text)) {
      const entry = this.words.get(word);
      if (entry) entry.saved = true;
      if (this.quickNotes.get(word) === null && CARD_NAME.test(basename(path))) {
        this.quickNotes.set(word, idOf(path));
        this.made(idOf(path));
      }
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
// shows, one per card), marks (failed-save marks shown), conflictNotes (the
// ids of the cards shown with a note of their conflict) }.
export function faultsAtEnd(machines, ledger) {
  const faults = [];
  const [a, b] = machines;
  const paths = new Set([...Object.keys(a.files), ...Object.keys(b.files)]);
  const differing = [...paths].filter((path) => a.files[path] !== b.files[path]).sort();
  if (differing.length) faults.push(`folders differ: ${differing.join(', ')}`);

  for (const machine of machines) {
    const cardTexts = Object.entries(machine.files)
      .filter(([path]) => isCardFile(path) && !isSecondFile(machine.files, path))
      .map(([, text]) => text);
    const leftOver = Object.keys(machine.files).filter((path) => !isCardFile(path));
    if (leftOver.length) faults.push(`files not taken in as cards on the ${machine.name}: ${leftOver.join(', ')}`);
    const onDisk = new Set(cardTexts.flatMap((text) => [...wordsIn(text)]));
    const onBoard = new Set(machine.shown.flatMap((text) => [...wordsIn(text)]));
    for (const { word, origin, side } of ledger.expected()) {
      if (!onDisk.has(word)) faults.push(`lost: ${word} (${origin} on ${machines[side].name}) in no card file on the ${machine.name}`);
      else if (!onBoard.has(word)) faults.push(`not shown: ${word} (${origin} on ${machines[side].name}) on no card of the ${machine.name}'s board`);
    }
    // A copy kept beside its card has the same words but for its note.
    const seen = new Set();
    for (const text of cardTexts.map(shownPart)) {
      if (wordsIn(text).size === 0) continue;
      if (seen.has(text)) faults.push(`text doubled on the ${machine.name}: ${JSON.stringify(text)}`);
      seen.add(text);
    }
    for (const [path, text] of Object.entries(machine.files)) {
      if (!isCardFile(path)) continue;
      const marked = CONFLICT_MARK.test(text);
      if (!marked && !ledger.mayBeUnmarked(idOf(path))) faults.push(`a copy without its conflict note on the ${machine.name}: ${path} ${JSON.stringify(text)}`);
      if (marked && !machine.conflictNotes.has(idOf(path))) faults.push(`the ${machine.name}'s board shows no conflict note on ${path}`);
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
