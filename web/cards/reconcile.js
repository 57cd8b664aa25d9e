// What the board has to change after other programs changed the notes
// folder: the card list as the host has it now, laid against the records.
// A card the user is working on, or whose words the host does not hold yet,
// is left as it is: its next save writes the user's text back.
import { LISTS, allCards, cardById } from './records.js';
import { isBeingDeleted } from './saving.js';

const listOf = (stored) => (stored.list === 'someday' ? 'someday' : 'today');

// `busy` (card): the user is at work in the card (the views know). A card
// on its way to the other list is kept too: a listing asked for before the
// host moved it still has it in its old list.
const keptAsIs = (card, busy) => card.dirty || card.sending.length > 0 || card.moving || busy(card);

// A version on disk that neither came from the page nor was taken by it. The
// host counts the card list as seen, so it would be replaced by the card's
// next save unless the page keeps it.
const outsideVersion = (card, stored) =>
  stored.content !== card.savedText && !card.sending.includes(stored.content) ? stored : null;

// Each list's cards in the host's order, each with what to do:
// `keep` (card; with `outside`, the other program's version to keep beside it),
// `add` (stored) or `replace` (card by stored); the cards kept as they are
// in the other list with another program's version (`held`: card and
// outside); and the cards whose files are gone.
export function planReconcile(storedCards, busy) {
  const lists = Object.fromEntries(LISTS.map((list) => [list, []]));
  const listed = new Set();
  const held = [];
  let changes = 0;
  for (const stored of storedCards) {
    const list = listOf(stored);
    listed.add(stored.id);
    const card = cardById(stored.id);
    if (!card) {
      // A card on its way out is not brought back; another program's version
      // of it is the deletion's to leave in place, and a later listing's.
      if (isBeingDeleted(stored.id)) continue;
      lists[list].push({ action: 'add', stored });
      changes++;
    } else if (card.list === list && card.savedText === stored.content) {
      lists[list].push({ action: 'keep', card });
    } else if (keptAsIs(card, busy)) {
      const outside = outsideVersion(card, stored);
      if (outside !== null) changes++;
      // The card stays in the list the page shows it in (its move is on
      // its way, or the user is in it): another program's version in the
      // other list waits on it all the same.
      if (card.list !== list) {
        if (outside !== null) held.push({ card, outside });
        continue;
      }
      lists[list].push({ action: 'keep', card, outside });
    } else {
      lists[list].push({ action: 'replace', card, stored });
      changes++;
    }
  }
  const gone = allCards().filter((card) => !listed.has(card.id) && card.saved && !keptAsIs(card, busy));
  return { lists, held, gone, changed: changes + gone.length > 0 };
}
