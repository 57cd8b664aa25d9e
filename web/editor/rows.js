// Rows are list items and task items. The row rules of the card editor all
// start from the innermost row around a position.
import { TextSelection } from '@tiptap/pm/state';

const ROW_TYPES = new Set(['listItem', 'taskItem']);

export const isRow = (node) => ROW_TYPES.has(node.type.name);

export function rowAround(state, position) {
  const $pos = state.doc.resolve(position);
  for (let depth = $pos.depth; depth > 0; depth--) {
    const node = $pos.node(depth);
    if (isRow(node)) return { pos: $pos.before(depth), node };
  }
  return null;
}

export function rowTextRange(state, position) {
  const row = rowAround(state, position);
  if (!row) return null;
  let from = null;
  let to = null;
  row.node.forEach((child, offset) => {
    if (!child.isTextblock) return;
    const start = row.pos + 1 + offset + 1;
    from ??= start;
    to = start + child.content.size;
  });
  return from === null ? null : TextSelection.create(state.doc, from, to);
}

export function taskRowsInSelection(state) {
  const { from, to } = state.selection;
  const rows = [];
  state.doc.nodesBetween(from, to, (node, pos) => {
    if (node.type.name !== 'taskItem') return;
    const spanFrom = pos + 2;
    const spanTo = pos + node.nodeSize - 2;
    const start = Math.max(from, spanFrom);
    const end = Math.min(to, spanTo);
    const selected = end > start && state.doc.textBetween(start, end, '\n').length > 0;
    if (selected || (from <= spanFrom && to >= spanTo)) {
      rows.push({ pos, checked: Boolean(node.attrs.checked), empty: !node.textContent.trim() });
    }
  });
  return rows;
}

// Moves one row to the target position as one undoable step; answers the
// row's new start, or null when the target is the row's own start or end.
export function moveRow(editor, row, target, keepCaret) {
  const start = row.pos;
  const end = row.pos + row.node.nodeSize;
  if (target === start || target === end) return null;
  const { state } = editor;
  const caretOffset = state.selection.from - start;
  const tr = state.tr.insert(target, row.node);
  const mapped = tr.mapping.map(start);
  tr.delete(mapped, mapped + row.node.nodeSize);
  const newStart = target < start ? target : target - row.node.nodeSize;
  if (keepCaret) {
    const caret = Math.min(newStart + Math.max(caretOffset, 1), newStart + row.node.nodeSize - 1);
    tr.setSelection(TextSelection.near(tr.doc.resolve(caret)));
  }
  editor.view.dispatch(tr.scrollIntoView());
  return newStart;
}

// Moves the blocks between from and to to the target as one undoable step.
export function moveRows(editor, from, to, target, select) {
  if (target >= from && target <= to) return false;
  const { state } = editor;
  const slice = state.doc.slice(from, to);
  const size = to - from;
  const tr = state.tr.insert(target, slice.content);
  const mappedFrom = tr.mapping.map(from);
  tr.delete(mappedFrom, mappedFrom + size);
  const newStart = target < from ? target : target - size;
  if (select) tr.setSelection(TextSelection.create(tr.doc, newStart + 1, newStart + size - 1));
  editor.view.dispatch(tr.scrollIntoView());
  return true;
}

// Moves the innermost row around the caret one place up (-1) or down (+1)
// among its siblings; answers whether the key is handled.
export function moveRowByKeyboard(editor, direction) {
  const { state } = editor;
  const $from = state.selection.$from;
  for (let depth = $from.depth; depth >= 2; depth--) {
    const node = $from.node(depth);
    if (!isRow(node)) continue;
    const parent = $from.node(depth - 1);
    const index = $from.index(depth - 1);
    const siblingIndex = index + direction;
    if (siblingIndex < 0 || siblingIndex >= parent.childCount) return true;
    const start = $from.before(depth);
    const target =
      direction < 0
        ? start - parent.child(siblingIndex).nodeSize
        : start + node.nodeSize + parent.child(siblingIndex).nodeSize;
    moveRow(editor, { pos: start, node }, target, true);
    return true;
  }
  return false;
}
