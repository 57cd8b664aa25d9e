// ⌘⇧↑ on a task card's first row and ⌘⇧↓ on its last carry the row, with its
// tick and the rows nested under it, into the nearest unfolded task card
// above or below, as dragging it there does; the caret goes with it. Inside
// a card the editor moves the row itself. ⌥⌘⇧1 and ⌥⌘⇧2 carry the row at the
// caret to the top of the first unfolded task card of Today or Someday, as
// dragging it over the other list's tab and into a card there does.
import { TextSelection } from '@tiptap/pm/state';
import { announce } from '../announce.js';
import { commandKey } from '../keys.js';
import { LIST_NAMES, selectList } from '../views/board.js';
import { buildEditor, isTooLarge } from '../views/card-body.js';
import { neighbourCard } from '../views/card-focus.js';
import { cardOfElement, listContainer } from '../views/page.js';
import { moveRowsToCard } from './drag/row-drag.js';

const isMoveKey = (event) =>
  commandKey(event) && event.shiftKey && !event.altKey && (event.key === 'ArrowUp' || event.key === 'ArrowDown');

// The top-level row around the caret when it is the first (going up) or
// last (going down) of its card: the one a further move takes out.
function edgeRow(editor, step) {
  const { $from } = editor.state.selection;
  if ($from.depth < 2 || !editor.state.selection.empty) return null;
  const list = $from.node(1);
  const index = $from.index(1);
  if (list.type.name !== 'taskList' || index !== (step < 0 ? 0 : list.childCount - 1)) return null;
  return { pos: $from.before(2), index, caret: $from.pos - $from.before(2) };
}

function receivingCard(card, step) {
  for (let other = neighbourCard(card, step); other; other = neighbourCard(other, step)) {
    if (other.kind === 'tasks' && other.meta.collapsed !== 'true') return other;
  }
  return null;
}

// The top-level task row around the caret.
function caretRow(editor) {
  const { $from } = editor.state.selection;
  if ($from.depth < 2 || $from.node(1).type.name !== 'taskList') return null;
  return { index: $from.index(1), caret: $from.pos - $from.before(2) };
}

// Carries the row into the target card at `index` and puts the caret where
// it was in the row.
function carryRow(card, row, target, index) {
  const source = card.editor;
  const editor = buildEditor(target);
  const rows = [...source.view.dom.querySelector('ul[data-type="taskList"]').children];
  if (!moveRowsToCard(source, rows, row.index, row.index, { card: target.el, editor, index })) return false;
  let at = 1;
  for (let i = 0; i < index; i++) at += editor.state.doc.firstChild.child(i).nodeSize;
  const moved = editor.state.doc.firstChild.child(index);
  const caret = at + Math.min(Math.max(row.caret, 2), moved.firstChild.nodeSize);
  editor.view.focus();
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.near(editor.state.doc.resolve(caret))).scrollIntoView());
  announce(`Task moved to ${target.el.getAttribute('aria-label')}`);
  return true;
}

function moveOut(card, step) {
  const row = edgeRow(card.editor, step);
  const target = row && receivingCard(card, step);
  if (!target) return false;
  const list = target.editor.state.doc.firstChild;
  const blank = list.childCount === 1 && !list.firstChild.textContent.trim();
  return carryRow(card, row, target, step < 0 && !blank ? list.childCount : 0);
}

// Answers whether the key was for a task row: the focus in a task card's
// text. Anywhere else the key is left to move the card.
export function moveTaskToList(card, list) {
  if (card.kind !== 'tasks' || !card.liveEditor?.view.hasFocus()) return false;
  const row = caretRow(card.liveEditor);
  if (!row) return false;
  if (card.list === list) {
    announce(`Already in ${LIST_NAMES[list]}`);
    return true;
  }
  const target = [...listContainer(list).children]
    .map(cardOfElement)
    .find((other) => other && other.kind === 'tasks' && other.meta.collapsed !== 'true' && !isTooLarge(other));
  if (!target) {
    announce(`No open task card in ${LIST_NAMES[list]}`);
    return true;
  }
  selectList(list);
  carryRow(card, row, target, 0);
  return true;
}

export function attachRowMoves(card) {
  // Before the editor, which would keep the row at its edge.
  card.el.querySelector('.note-body').addEventListener('keydown', (event) => {
    if (!isMoveKey(event) || event.isComposing || card.kind !== 'tasks' || !card.liveEditor) return;
    if (!moveOut(card, event.key === 'ArrowUp' ? -1 : 1)) return;
    event.preventDefault();
    event.stopPropagation();
  }, true);
}
