// Moving between cards with the keyboard: the keys of a card's title, and
// where the caret goes when it leaves the top or bottom of a card's editor.
// Backspace in an empty card deletes the card. In the title ⌘↑ folds the
// card, ⌘↓ unfolds it and ⌘⇧↑ / ⌘⇧↓ move it up or down its list.
import { focusEditor } from '../editor/card-editor.js';
import { announce } from '../announce.js';
import { commandKey } from '../keys.js';
import { cardChanged } from '../cards/saving.js';
import { focusBoard, focusCardEnd, focusTitle, isEmptyCard, neighbourCard } from '../views/card-focus.js';
import { removeCard } from '../views/board.js';
import { toggleCollapsed } from './interactions.js';
import { moveCardBy } from './card-moves.js';

const MODIFIER_KEYS = new Set(['Meta', 'Shift', 'Control', 'Alt']);

function deleteEmptyCard(card) {
  const previous = neighbourCard(card, -1);
  const next = neighbourCard(card, 1);
  setTimeout(() => {
    removeCard(card);
    if (previous) focusCardEnd(previous);
    else if (next) focusTitle(next);
    else focusBoard();
    announce('Card deleted');
  }, 0);
}

// The card editor's callbacks for a caret leaving it at the top or bottom.
export function editorExits(card) {
  return {
    onExitTop: (key) => {
      if (key === 'Backspace' && isEmptyCard(card)) deleteEmptyCard(card);
      else focusTitle(card);
    },
    onExitBottom: () => {
      const next = neighbourCard(card, 1);
      if (!next) return false;
      focusTitle(next);
      return true;
    },
  };
}

function titleKeyDown(card, event) {
  if (event.isComposing) return;
  const head = card.title.parentElement;
  const command = commandKey(event);
  const { key } = event;
  if (command && key.toLowerCase() === 'a') {
    event.preventDefault();
    const range = document.createRange();
    range.selectNodeContents(card.title);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    head.classList.toggle('selected', !card.title.textContent);
    return;
  }
  if (!MODIFIER_KEYS.has(key) && !command) head.classList.remove('selected');
  const collapsed = card.meta.collapsed === 'true';
  const plainArrow = !event.shiftKey;
  const arrow = key === 'ArrowUp' || key === 'ArrowDown';
  if (command && arrow && !event.altKey) {
    event.preventDefault();
    if (event.shiftKey) moveCardBy(card, key === 'ArrowUp' ? -1 : 1);
    else if (collapsed === (key === 'ArrowDown')) {
      toggleCollapsed(card);
      cardChanged(card);
    }
  } else if (key === 'ArrowDown' && plainArrow && collapsed) {
    event.preventDefault();
    const next = neighbourCard(card, 1);
    if (next) focusTitle(next);
  } else if (key === 'Enter' || (key === 'ArrowDown' && plainArrow)) {
    event.preventDefault();
    if (collapsed) {
      toggleCollapsed(card);
      cardChanged(card);
    }
    focusEditor(card.editor, 'start');
  } else if (key === 'Backspace' && !card.title.textContent) {
    event.preventDefault();
    if (isEmptyCard(card)) deleteEmptyCard(card);
  } else if ((key === 'ArrowUp' && !event.shiftKey && !command && !event.altKey) || (key === 'Tab' && event.shiftKey)) {
    const previous = neighbourCard(card, -1);
    if (previous) {
      event.preventDefault();
      focusCardEnd(previous);
    }
  }
}

export function attachTitleKeys(card) {
  card.title.addEventListener('keydown', (event) => titleKeyDown(card, event));
}
