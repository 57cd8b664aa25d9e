// Brings the board in line with the notes folder when other programs changed
// it: new cards appear where the host lists them, cards whose files are gone
// leave, and cards changed on disk show their new text. Which cards change is
// the cards layer's decision; this places them on the page.
import { host } from '../host.js';
import { LISTS, newCardId } from '../cards/records.js';
import { planReconcile } from '../cards/reconcile.js';
import { cardChanged, keepOutsideVersion, letGo, saveCard, saveCount } from '../cards/saving.js';
import { markAsOtherVersion } from '../cards/conflicts.js';
import { listContainer } from './page.js';
import { buildCard, dismantleCard } from './card-view.js';
import { showConflictNote } from './conflict-note.js';
import { hideFolderProblem, showFolderProblem } from './folder-problem.js';
import { refreshBoard } from './board.js';

// Cards a listing found otherwise than the page shows them, left as they
// are because the user was in them: the board looks at the folder again
// once the user leaves them.
const heldForTheUser = new Set();

// The user is in the card (its title, editor or palette), or dragging it.
// Asked only of a card that differs from its file.
function busy(card) {
  const held = card.el.contains(document.activeElement) || card.el.parentElement !== listContainer(card.list);
  if (held) heldForTheUser.add(card);
  return held;
}

export function setupReconcileOnLeave() {
  document.addEventListener('focusout', (event) => {
    const card = [...heldForTheUser].find((held) => held.el.contains(event.target));
    if (!card || card.el.contains(event.relatedTarget)) return;
    heldForTheUser.delete(card);
    reconcileBoard();
  });
}

function drop(card) {
  letGo(card);
  dismantleCard(card);
}

// Builds the stored card right after `previous` (at the top of the list when
// none), or in place of the card it replaces when that stays in its list.
function buildInPlace(list, stored, previous, replaced) {
  if (replaced) letGo(replaced);
  const card = buildCard(stored);
  if (replaced?.list === list) replaced.el.before(card.el);
  else if (previous) previous.after(card.el);
  else listContainer(list).prepend(card.el);
  if (replaced) dismantleCard(replaced);
  return card;
}

// The card keeps the user's text, which its next save writes back; the
// other program's version waits for that save. A later version seen before
// then takes its place, unless a save of the card went out after the first
// was listed (that save may have replaced it); else the other program
// replaced it itself.
function holdOutside(card, stored, listedAfter) {
  if (card.outside && card.lastSave > card.outside.listedAfter) keepOutsideVersion(card);
  card.outside = { ...stored, listedAfter };
  card.savedText = stored.content;
  cardChanged(card);
}

// Another program's version of card `of` as a card of its own, marked as
// such, to be placed and then saved.
function otherVersionCard(list, stored, of) {
  const copy = buildCard({ id: newCardId(), list, content: stored.content, updated: stored.updated }, { saved: false });
  markAsOtherVersion(copy, of, stored.updated);
  showConflictNote(copy);
  copy.dirty = true;
  return copy;
}

// Keeps another program's version of a card, which the card's save is about
// to replace, just above it.
export function keepOutsideCopy(card, stored) {
  const copy = otherVersionCard(card.list, stored, card.id);
  card.el.before(copy.el);
  saveCard(copy);
  refreshBoard();
}

function apply({ lists, held, gone }, listedAfter) {
  for (const card of gone) drop(card);
  for (const { card, outside } of held) holdOutside(card, outside, listedAfter);
  for (const list of LISTS) {
    const container = listContainer(list);
    let previous = null;
    for (const { action, card, stored, outside } of lists[list]) {
      if (action !== 'keep') previous = buildInPlace(list, stored, previous, card).el;
      else {
        if (outside) holdOutside(card, outside, listedAfter);
        if (card.el.parentElement === container) previous = card.el;
      }
    }
  }
  refreshBoard();
}

let running = null;
let again = false;

// Runs one reconcile at a time; a request during one runs once more after it.
export function reconcileBoard() {
  if (running) {
    again = true;
    return running;
  }
  running = (async () => {
    try {
      do {
        again = false;
        const listedAfter = saveCount();
        let stored;
        try {
          stored = await host.listNotes();
        } catch (error) {
          showFolderProblem(error, reconcileBoard);
          refreshBoard();
          return;
        }
        hideFolderProblem();
        heldForTheUser.clear();
        const plan = planReconcile(stored, busy);
        if (plan.changed) apply(plan, listedAfter);
        else refreshBoard();
      } while (again);
    } catch (error) {
      console.error('reconcile failed', error);
    } finally {
      running = null;
    }
  })();
  return running;
}
