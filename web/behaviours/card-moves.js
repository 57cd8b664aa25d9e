// Moving a card from the keyboard, as dragging moves it with the pointer:
// up or down in its list, or to the top of the other list. A screen reader
// is told what happened and where the focus went.
import { host } from '../host.js';
import { announce } from '../announce.js';
import { LIST_NAMES, moveCardToList } from '../views/board.js';
import { focusBoard, focusTitle, neighbourCard } from '../views/card-focus.js';
import { isSearchOpen } from '../views/search.js';
import { listContainer } from '../views/page.js';
import { slide } from './drag/card-drag.js';

// The neighbour is moved past the card rather than the card past it, so the
// focus and the caret inside the card stay where they are.
export function moveCardBy(card, step) {
  if (isSearchOpen()) {
    announce('Close search to reorder cards');
    return;
  }
  const container = listContainer(card.list);
  const neighbour = step < 0 ? card.el.previousElementSibling : card.el.nextElementSibling;
  if (!neighbour) {
    announce(step < 0 ? 'Already the first card' : 'Already the last card');
    return;
  }
  slide(card.el, () => slide(neighbour, () => (step < 0 ? card.el.after(neighbour) : card.el.before(neighbour))));
  card.el.scrollIntoView({ block: 'nearest' });
  const ids = [...container.children].map((child) => child.dataset.id);
  host.setOrder(card.list, ids).catch((error) => console.error('reorder failed', error));
  announce(`Moved ${step < 0 ? 'up' : 'down'}, ${ids.indexOf(card.id) + 1} of ${ids.length}`);
}

// The card leaves the view, so the focus goes first to the card below it,
// or above it, or to the board when it was the only one.
export function moveCardToOtherList(card, list) {
  if (card.list === list) {
    announce(`Already in ${LIST_NAMES[list]}`);
    return;
  }
  const next = neighbourCard(card, 1) ?? neighbourCard(card, -1);
  if (next) focusTitle(next);
  else focusBoard();
  moveCardToList(card, list);
  announce(`Moved to ${LIST_NAMES[list]}`);
}
