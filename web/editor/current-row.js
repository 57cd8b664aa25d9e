// The innermost row holding the whole selection is marked current while the
// editor and the window both have focus.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { isRow } from './rows.js';
import { trackView, windowFocused } from './window-focus.js';

const key = new PluginKey('currentRow');

function currentRowDecoration(state) {
  const { $from, to } = state.selection;
  for (let depth = $from.depth; depth > 0; depth--) {
    const node = $from.node(depth);
    if (!isRow(node)) continue;
    const start = $from.before(depth);
    const end = start + node.nodeSize;
    if (to > end) return DecorationSet.empty;
    return DecorationSet.create(state.doc, [Decoration.node(start, end, { class: 'row-current' })]);
  }
  return DecorationSet.empty;
}

const setFocus = (focused) => (view) => {
  view.dispatch(view.state.tr.setMeta(key, focused));
  return false;
};

export const CurrentRow = Extension.create({
  name: 'currentRow',

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key,
        state: {
          init: () => false,
          apply: (tr, focused) => tr.getMeta(key) ?? focused,
        },
        view: (view) => ({ destroy: trackView(view) }),
        props: {
          decorations(state) {
            return key.getState(state) && windowFocused()
              ? currentRowDecoration(state)
              : DecorationSet.empty;
          },
          handleDOMEvents: { focus: setFocus(true), blur: setFocus(false) },
        },
      }),
    ];
  },
});
