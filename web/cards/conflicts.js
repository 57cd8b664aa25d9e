// A card that is another version of a card: a sync tool or another program
// wrote both, and the host or the page kept this one beside the other. Its
// front matter says so, so that every machine shows it until the user edits
// the card or dismisses the note.
//
//   conflict-of: <id of the card it is another version of>
//   conflict-at: <when this version was written, as 2024-12-17T13:06:05Z>

const OF = 'conflict-of';
const AT = 'conflict-at';

// What the card's front matter says of its conflict: the other card's id and
// when (a Date, or null when not given or not a time); null for a card that
// is no other version.
export function conflictOf(card) {
  const of = card.meta[OF];
  if (!of) return null;
  const at = card.meta[AT] ? new Date(card.meta[AT]) : null;
  return { of, at: at && !Number.isNaN(at.getTime()) ? at : null };
}

// Marks the card as another version of card `of`, written at `updated`
// (milliseconds since the epoch).
export function markAsOtherVersion(card, of, updated) {
  card.meta[OF] = of;
  card.meta[AT] = new Date(updated || Date.now()).toISOString().replace(/\.\d+Z$/, 'Z');
}

// Forgets the conflict; the card's next save writes it without. Answers
// whether there was one.
export function forgetConflict(card) {
  if (!(OF in card.meta) && !(AT in card.meta)) return false;
  delete card.meta[OF];
  delete card.meta[AT];
  return true;
}
