// The card editor's own key rules: removing and adding task rows, Tab between
// tasks, and leaving the card at its top or bottom.
import { AllSelection, Selection, TextSelection } from '@tiptap/pm/state';
import { rowAround, taskRowsInSelection } from './rows.js';

const hasCommandKeys = (event) => event.metaKey || event.altKey || event.ctrlKey;
const hasAnyModifier = (event) => hasCommandKeys(event) || event.shiftKey;

function firstTextPosition(doc) {
  return Selection.atStart(doc).from;
}

function lastTextblockStart(doc) {
  let last = null;
  doc.descendants((node, pos) => {
    if (node.isTextblock) last = pos;
    return !node.isTextblock;
  });
  return last;
}

function firstTextblockStart(doc) {
  let first = null;
  doc.descendants((node, pos) => {
    if (first !== null) return false;
    if (node.isTextblock) first = pos;
    return !node.isTextblock;
  });
  return first;
}

function removeSelectedTasks(view, rows) {
  const { state } = view;
  const { doc, schema } = state;
  const from = rows[0].pos;
  const last = rows[rows.length - 1];
  const to = last.pos + doc.nodeAt(last.pos).nodeSize;
  const list = doc.firstChild;
  const tr = state.tr;
  if (from === 1 && to === 1 + list.content.size) {
    tr.replaceWith(1, to, schema.nodes.taskItem.create({ checked: false }, schema.nodes.paragraph.create()));
    tr.setSelection(Selection.atStart(tr.doc));
  } else {
    tr.delete(from, to);
    tr.setSelection(from === 1 ? Selection.atStart(tr.doc) : Selection.near(tr.doc.resolve(from), -1));
  }
  view.dispatch(tr.scrollIntoView());
  return true;
}

function removeEmptyRow(view, event) {
  const { state } = view;
  const { selection } = state;
  const { $from } = selection;
  if (!selection.empty || !$from.parent.isTextblock || $from.parent.content.size) return false;
  const row = rowAround(state, $from.pos);
  if (!row || row.node.childCount !== 1) return false;
  const $row = state.doc.resolve(row.pos);
  const list = $row.parent;
  if (list.childCount < 2) return false;
  const index = $row.index();
  const isLast = index === list.childCount - 1;
  const tr = state.tr.delete(row.pos, row.pos + row.node.nodeSize);
  const before = isLast || (event.key === 'Backspace' && index > 0);
  const $at = tr.doc.resolve(Math.min(row.pos, tr.doc.content.size));
  tr.setSelection(Selection.near($at, before ? -1 : 1));
  view.dispatch(tr.scrollIntoView());
  return true;
}

function addTaskAfter(view) {
  const { state } = view;
  const { selection } = state;
  const { $from } = selection;
  if (!selection.empty || !$from.parent.isTextblock || $from.parent.content.size) return false;
  const row = rowAround(state, $from.pos);
  if (!row) return false;
  const { taskItem, paragraph } = state.schema.nodes;
  const at = row.pos + row.node.nodeSize;
  const tr = state.tr.insert(at, taskItem.create({ checked: false }, paragraph.create()));
  tr.setSelection(TextSelection.create(tr.doc, at + 2));
  view.dispatch(tr.scrollIntoView());
  return true;
}

function tabBetweenTasks(view, event, callbacks) {
  const { state } = view;
  const list = state.doc.firstChild;
  const { $from } = state.selection;
  const inside = $from.depth >= 2 && !(state.selection instanceof AllSelection);
  const start = inside ? $from.index(1) : event.shiftKey ? 0 : -1;
  const target = start + (event.shiftKey ? -1 : 1);
  if (target < 0) callbacks.onExitTop('ArrowUp');
  else if (target >= list.childCount) callbacks.onExitBottom();
  else {
    let pos = 1;
    for (let index = 0; index < target; index++) pos += list.child(index).nodeSize;
    const end = Selection.near(state.doc.resolve(pos + list.child(target).nodeSize - 1), -1);
    view.focus();
    view.dispatch(state.tr.setSelection(end).scrollIntoView());
  }
  return true;
}

// For a moment after the editor gets the focus, ProseMirror takes a caret at
// the very start of the card for the browser resetting the selection on
// focus, and puts its own caret back: Home in the first row right after a
// click was undone. A key is the user's own doing, so after one nothing is
// taken for a reset (`view.input` is the view's own record of input).
function keyPressed(view) {
  if (view.input) view.input.lastFocus = 0;
}

export function cardKeyHandler(kind, callbacks, getEditor) {
  const tasks = kind === 'tasks';
  return (view, event) => {
    keyPressed(view);
    const { state } = view;
    const { selection, doc } = state;
    const key = event.key;
    if (tasks && (key === 'Backspace' || key === 'Delete') && !hasCommandKeys(event)) {
      if (!selection.empty && !(selection instanceof AllSelection)) {
        const rows = taskRowsInSelection(state);
        if (rows.length >= 2) return removeSelectedTasks(view, rows);
      }
      if (removeEmptyRow(view, event)) return true;
    }
    if (tasks && key === 'Enter' && !hasAnyModifier(event) && addTaskAfter(view)) return true;
    if (tasks && key === 'Tab' && !hasCommandKeys(event)) return tabBetweenTasks(view, event, callbacks);
    if (hasAnyModifier(event)) return false;
    const { $head } = selection;
    if (key === 'ArrowDown') {
      if ($head.parent.isTextblock && $head.before() === lastTextblockStart(doc) && view.endOfTextblock('down')) {
        return Boolean(callbacks.onExitBottom());
      }
      return false;
    }
    const atDocStart = selection.empty && selection.from === firstTextPosition(doc);
    if (key === 'Backspace') {
      if (atDocStart) {
        callbacks.onExitTop(key);
        return true;
      }
      if (tasks && selection.empty && $head.parent.isTextblock && $head.parentOffset === 0) {
        getEditor().commands.joinBackward();
        return true;
      }
      return false;
    }
    if (key === 'ArrowUp') {
      if ($head.parent.isTextblock && $head.before() === firstTextblockStart(doc) && view.endOfTextblock('up')) {
        callbacks.onExitTop(key);
        return true;
      }
    }
    return false;
  };
}
