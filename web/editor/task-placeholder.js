// "Add task" in every empty row of a task card. A task card is one list, so
// a placeholder pass per top-level block walks the whole card on every
// keystroke; this one follows typing inside a row by looking at that row
// alone, and walks the card only when rows are added, removed, split or
// joined.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { AddMarkStep, RemoveMarkStep, ReplaceStep } from '@tiptap/pm/transform';
import { Decoration, DecorationSet } from '@tiptap/pm/view';

export const TASK_PLACEHOLDER = 'Add task';

const key = new PluginKey('taskPlaceholder');
const ATTRIBUTES = { class: 'is-empty', 'data-placeholder': TASK_PLACEHOLDER };

const placeholderAt = (pos, node) => Decoration.node(pos, pos + node.nodeSize, ATTRIBUTES);

function placeholdersOf(doc) {
  const found = [];
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    if (node.childCount === 0) found.push(placeholderAt(pos, node));
    return false;
  });
  return DecorationSet.create(doc, found);
}

const onlyInline = (slice) => {
  let inline = true;
  slice.content.forEach((node) => { inline &&= node.isInline; });
  return inline;
};

// Where, in the transaction's last document, the text blocks start whose
// inline content it changed; null when it changed anything but the inside
// of text blocks.
function changedTextblocks(tr) {
  const starts = [];
  for (const [index, step] of tr.steps.entries()) {
    if (step instanceof AddMarkStep || step instanceof RemoveMarkStep) continue;
    if (!(step instanceof ReplaceStep) || step.slice.openStart || step.slice.openEnd || !onlyInline(step.slice)) return null;
    const $from = tr.docs[index].resolve(step.from);
    if (!$from.parent.isTextblock || step.to > $from.end()) return null;
    starts.push(tr.mapping.slice(index).map($from.before()));
  }
  return starts;
}

function followRows(set, tr) {
  const starts = changedTextblocks(tr);
  if (!starts) return placeholdersOf(tr.doc);
  let next = set.map(tr.mapping, tr.doc);
  for (const start of new Set(starts)) {
    const node = tr.doc.nodeAt(start);
    const end = start + node.nodeSize;
    const own = next.find(start, end).filter((decoration) => decoration.from === start && decoration.to === end);
    if (node.childCount === 0 && !own.length) next = next.add(tr.doc, [placeholderAt(start, node)]);
    else if (node.childCount !== 0 && own.length) next = next.remove(own);
  }
  return next;
}

export const TaskPlaceholder = Extension.create({
  name: 'taskPlaceholder',

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key,
        state: {
          init: (_config, state) => placeholdersOf(state.doc),
          apply: (tr, set) => (tr.docChanged ? followRows(set, tr) : set),
        },
        props: {
          decorations: (state) => key.getState(state),
        },
      }),
    ];
  },
});
