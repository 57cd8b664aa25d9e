// Where the keyboard focus goes among the cards: a card's title or body, the
// neighbouring card on screen, or nowhere.
import { focusEditor } from '../editor/card-editor.js';
import { drawBody } from './card-body.js';
import { cardOfElement, dom } from './page.js';

export function caretAtEnd(node) {
  const range = document.createRange();
  range.selectNodeContents(node);
  range.collapse(false);
  const selection = getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
}

// The card `step` (+1 or -1) places away among the cards now laid out.
export function neighbourCard(card, step) {
  const laidOut = [...dom.cards.querySelectorAll('article.card')].filter(
    (node) => !node.hidden && !node.parentElement.hidden,
  );
  const index = laidOut.indexOf(card.el);
  if (index < 0) return null;
  return cardOfElement(laidOut[index + step]);
}

export function focusTitle(card) {
  drawBody(card);
  card.title.focus();
  caretAtEnd(card.title);
}

export function focusCardEnd(card) {
  if (card.el.classList.contains('collapsed')) focusTitle(card);
  else focusEditor(card.editor, 'end');
}

export function isEmptyCard(card) {
  return !card.title.textContent.trim() && !card.editor.state.doc.textContent.trim();
}

// The board itself takes the focus (the view's group, named after it), as
// where the focus goes when what held it has gone.
export function focusBoard() {
  dom.app.focus({ preventScroll: true });
}

export function parkFocus() {
  const active = document.activeElement;
  if (active && active !== document.body && (dom.app.contains(active) || active.isContentEditable)) {
    dom.app.focus({ preventScroll: true });
  }
  getSelection()?.removeAllRanges();
}
