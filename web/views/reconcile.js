// Brings the board in line with the notes folder when other programs changed
// it: new cards appear where the host lists them, cards whose files are gone
// leave, and cards changed on disk show their new text. Which cards change is
// the cards layer's decision; this places them on the page.
import { host } from '../host.js';
import { LISTS, newCardId } from '../cards/records.js';
import { planReconcile } from '../cards/reconcile.js';
import { cardChanged, letGo, saveCard } from '../cards/saving.js';
import { listContainer } from './page.js';
import { buildCard, dismantleCard } from './card-view.js';
import { refreshBoard } from './board.js';

// The user is in the card (its title, editor or palette), or dragging it.
const busy = (card) => card.el.contains(document.activeElement) || card.el.parentElement !== listContainer(card.list);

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

// The card keeps the user's text and the other program's text becomes a new
// card just above it; then the user's text is written back.
function keepBoth(card, outside) {
  const copy = buildCard({ id: newCardId(), list: card.list, content: outside, updated: Date.now() }, { saved: false });
  card.el.before(copy.el);
  copy.dirty = true;
  saveCard(copy);
  card.savedText = outside;
  cardChanged(card);
}

function apply({ lists, gone }) {
  for (const card of gone) drop(card);
  for (const list of LISTS) {
    const container = listContainer(list);
    let previous = null;
    for (const { action, card, stored, outside } of lists[list]) {
      if (action !== 'keep') previous = buildInPlace(list, stored, previous, card).el;
      else {
        if (typeof outside === 'string') keepBoth(card, outside);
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
        const plan = planReconcile(await host.listNotes(), busy);
        if (plan.changed) apply(plan);
      } while (again);
    } catch (error) {
      console.error('reconcile failed', error);
    } finally {
      running = null;
    }
  })();
  return running;
}
