// What the board has to change after other programs changed the notes
// folder: the card list as the host has it now, laid against the records.
// A card the user is working on, or whose words the host does not hold yet,
// is left as it is: its next save writes the user's text back.
import { LISTS, allCards, cardById } from './records.js';

const listOf = (stored) => (stored.list === 'someday' ? 'someday' : 'today');

// `busy` (card): the user is at work in the card (the views know).
const keptAsIs = (card, busy) => card.dirty || card.sending.length > 0 || busy(card);

// A version on disk that neither came from the page nor was taken by it. The
// host counts the card list as seen, so it would be replaced by the card's
// next save unless the page keeps it.
const outsideVersion = (card, stored) =>
  stored.content !== card.savedText && !card.sending.includes(stored.content) ? stored : null;

// Each list's cards in the host's order, each with what to do:
// `keep` (card; with `outside`, the other program's version to keep beside it),
// `add` (stored) or `replace` (card by stored); and the cards whose files
// are gone.
export function planReconcile(storedCards, busy) {
  const lists = Object.fromEntries(LISTS.map((list) => [list, []]));
  const listed = new Set();
  let changes = 0;
  for (const stored of storedCards) {
    const list = listOf(stored);
    listed.add(stored.id);
    const card = cardById(stored.id);
    if (!card) {
      lists[list].push({ action: 'add', stored });
      changes++;
    } else if (card.list === list && card.savedText === stored.content) {
      lists[list].push({ action: 'keep', card });
    } else if (keptAsIs(card, busy)) {
      if (card.list !== list) continue;
      const outside = outsideVersion(card, stored);
      lists[list].push({ action: 'keep', card, outside });
      if (outside !== null) changes++;
    } else {
      lists[list].push({ action: 'replace', card, stored });
      changes++;
    }
  }
  const gone = allCards().filter((card) => !listed.has(card.id) && card.saved && !keptAsIs(card, busy));
  return { lists, gone, changed: changes + gone.length > 0 };
}
