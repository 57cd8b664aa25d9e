// ⌘⇧↑ on a task card's first row and ⌘⇧↓ on its last carry the row, with its
// tick and the rows nested under it, into the nearest unfolded task card
// above or below, as dragging it there does; the caret goes with it. Inside
// a card the editor moves the row itself.
import { TextSelection } from '@tiptap/pm/state';
import { announce } from '../announce.js';
import { commandKey } from '../keys.js';
import { neighbourCard } from '../views/card-focus.js';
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

function moveOut(card, step) {
  const source = card.editor;
  const row = edgeRow(source, step);
  const target = row && receivingCard(card, step);
  if (!target) return false;
  const { editor } = target;
  const list = editor.state.doc.firstChild;
  const blank = list.childCount === 1 && !list.firstChild.textContent.trim();
  const index = step < 0 && !blank ? list.childCount : 0;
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

export function attachRowMoves(card) {
  // Before the editor, which would keep the row at its edge.
  card.el.querySelector('.note-body').addEventListener('keydown', (event) => {
    if (!isMoveKey(event) || event.isComposing || card.kind !== 'tasks' || !card.liveEditor) return;
    if (!moveOut(card, event.key === 'ArrowUp' ? -1 : 1)) return;
    event.preventDefault();
    event.stopPropagation();
  }, true);
}
