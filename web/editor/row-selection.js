// Row selection: rows touched by a selection over several rows are drawn as
// selected, Mod-a grows the selection in steps (text, row, everything), and a
// triple click selects a row's text.
import { Extension } from '@tiptap/core';
import { AllSelection, Plugin, PluginKey, TextSelection } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { isRow, rowAround, rowTextRange } from './rows.js';

// null, { type: 'all' } or { type: 'row', pos }
export const selectionMarkKey = new PluginKey('selectionMark');

function selectedRows(state) {
  const { selection } = state;
  if (selection.empty) return [];
  const rows = [];
  state.doc.nodesBetween(selection.from, selection.to, (node, pos) => {
    if (!isRow(node)) return true;
    rows.push({ pos, node });
    return false;
  });
  return rows.length >= 2 || selection instanceof AllSelection ? rows : [];
}

function markedRow(state) {
  const mark = selectionMarkKey.getState(state);
  if (mark?.type !== 'row') return null;
  const node = state.doc.nodeAt(mark.pos);
  return node && isRow(node) ? { pos: mark.pos, node } : null;
}

function blockTextSelection(state) {
  const { $from, $to } = state.selection;
  if (!$from.sameParent($to) || !$from.parent.isTextblock) return null;
  return TextSelection.create(state.doc, $from.start(), $from.end());
}

function sameRange(a, b) {
  return a.from === b.from && a.to === b.to;
}

export function selectStep(view) {
  const { state } = view;
  const { selection, doc } = state;
  const mark = selectionMarkKey.getState(state);
  const all = new AllSelection(doc);
  const row = rowAround(state, selection.from);
  let tr = state.tr;
  if (!row) {
    const block = blockTextSelection(state);
    if (!doc.textContent.trim()) tr = tr.setSelection(all).setMeta(selectionMarkKey, { type: 'all' });
    else if (
      block &&
      block.$from.parent.textContent &&
      !sameRange(block, selection) &&
      !(selection instanceof AllSelection)
    )
      tr = tr.setSelection(block);
    else tr = tr.setSelection(all);
  } else {
    const text = rowTextRange(state, selection.from);
    if (mark?.type === 'row' || (!selection.empty && text && sameRange(text, selection))) {
      tr = tr.setSelection(all);
    } else if (!text || !doc.textBetween(text.from, text.to)) {
      tr = tr.setMeta(selectionMarkKey, { type: 'row', pos: row.pos });
    } else {
      tr = tr.setSelection(text);
    }
  }
  view.dispatch(tr);
  return true;
}

function tripleClick(view, event) {
  if (event.button !== 0 || event.detail < 3) return false;
  const hit = view.posAtCoords({ left: event.clientX, top: event.clientY });
  if (!hit) return false;
  event.preventDefault();
  if (!view.hasFocus()) view.focus();
  const { state } = view;
  let range = rowTextRange(state, hit.pos);
  if (!range) {
    const $pos = state.doc.resolve(hit.pos);
    if ($pos.parent.isTextblock) range = TextSelection.create(state.doc, $pos.start(), $pos.end());
  }
  if (range) view.dispatch(state.tr.setSelection(range));
  return true;
}

export const RowSelection = Extension.create({
  name: 'rowSelection',

  addKeyboardShortcuts() {
    return { 'Mod-a': () => selectStep(this.editor.view) };
  },

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: selectionMarkKey,
        state: {
          init: () => null,
          apply(tr, value) {
            const next = tr.getMeta(selectionMarkKey);
            if (next !== undefined) return next;
            return tr.docChanged || tr.selectionSet ? null : value;
          },
        },
        props: {
          decorations(state) {
            const rows = selectedRows(state);
            const marked = markedRow(state);
            if (marked) rows.push(marked);
            if (!rows.length) return DecorationSet.empty;
            return DecorationSet.create(
              state.doc,
              rows.map(({ pos, node }) =>
                Decoration.node(pos, pos + node.nodeSize, { class: 'row-selected' }),
              ),
            );
          },
          attributes(state) {
            const classes = [];
            if (selectedRows(state).length) classes.push('rows-selected');
            if (selectionMarkKey.getState(state)?.type === 'all') classes.push('all-selected');
            return { class: classes.join(' ') };
          },
          handleDOMEvents: { mousedown: tripleClick },
        },
      }),
    ];
  },
});
