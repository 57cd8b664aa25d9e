// Text the engine typed itself is not scrolled to again. The engine reveals
// the caret as it types; scrolling to the selection once the editor has read
// that text back measures the caret a second time, a forced layout on every
// keystroke. Keys and commands the editor carries out itself (Enter, paste,
// typing over a selection that spans blocks) still scroll to the selection.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, TextSelection } from '@tiptap/pm/state';

const key = new PluginKey('typedText');

// The text the engine typed in this transaction, or undefined.
export const typedText = (tr) => tr.getMeta(key);

// Whether the editor reads this text back from what the engine typed: it
// types a character itself, and asks the same handlers first, only while the
// selection is anything but a text selection inside one text block.
const engineTypes = ({ selection }) => selection instanceof TextSelection && selection.$from.sameParent(selection.$to);

export const TypedText = Extension.create({
  name: 'typedText',
  // Asked after every other text-input handler (the input rules), so this
  // one only types what nobody took.
  priority: 1,

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key,
        state: {
          init: () => false,
          // Transactions appended to a typed one (an autolink, say) keep its mark.
          apply: (tr, typed) => typedText(tr) !== undefined || (tr.getMeta('appendedTransaction') ? typed : false),
        },
        props: {
          handleTextInput(view, _from, _to, text, typeText) {
            if (!engineTypes(view.state)) return false;
            view.dispatch(typeText().setMeta(key, text));
            return true;
          },
          handleScrollToSelection: (view) => key.getState(view.state),
        },
      }),
    ];
  },
});
