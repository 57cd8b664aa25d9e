// Plain typed text goes into the document by a transaction of the editor's
// own, not by the engine. Left to the engine, each character is an editing
// command of its own (undo step, caret positions, the change observed and
// read back from the page), which at a card of 200 rows cost more than the
// editor's whole update. The editor types itself only where it would type
// exactly what the engine would: a character (no line break), typed outside
// any composition, into a text selection inside one text block that is the
// selection on the page. Everything else (an input method, dead keys,
// replacements the engine offers) is still typed by the engine and read
// back; that text is not scrolled to again, since the engine revealed the
// caret as it typed.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, TextSelection } from '@tiptap/pm/state';

const key = new PluginKey('typedText');

// The text typed in this transaction, or undefined.
export const typedText = (tr) => tr.getMeta(key)?.text;

// Left alone, the editor types a character itself (asking the same handlers
// first) whenever the selection is anything but a text selection inside one
// text block; inside one, it leaves the typing to the engine. That case is
// the one taken over here.
const oneTextBlock = ({ selection }) => selection instanceof TextSelection && selection.$from.sameParent(selection.$to);

// Whether the editor's selection is where the page's selection is.
function selectionOnPage(view) {
  const page = view.root.getSelection?.() ?? document.getSelection();
  if (!page?.anchorNode || !view.dom.contains(page.anchorNode) || !view.dom.contains(page.focusNode)) return false;
  try {
    const { anchor, head } = view.state.selection;
    return view.posAtDOM(page.anchorNode, page.anchorOffset) === anchor && view.posAtDOM(page.focusNode, page.focusOffset) === head;
  } catch {
    return false;
  }
}

function typedByEngine(view, _from, _to, text, typeText) {
  if (!oneTextBlock(view.state)) return false;
  view.dispatch(typeText().setMeta(key, { text, revealed: true }));
  return true;
}

function typeItself(view, event) {
  const text = event.data;
  if (event.inputType !== 'insertText' || event.isComposing || view.composing || !text || /[\r\n]/.test(text)) return false;
  if (!oneTextBlock(view.state) || !selectionOnPage(view)) return false;
  event.preventDefault();
  const { from, to } = view.state.selection;
  const typeText = () => view.state.tr.insertText(text, from, to).scrollIntoView();
  // The input rules and the like first, as for text the engine typed (the
  // plugin holds its handlers bound, so its own is found through it).
  const engineHandler = key.get(view.state).props.handleTextInput;
  const taken = view.someProp('handleTextInput', (handle) => handle !== engineHandler && handle(view, from, to, text, typeText));
  if (!taken) view.dispatch(typeText().setMeta(key, { text, revealed: false }));
  return true;
}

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
          // Whether the last text was typed by the engine, which revealed
          // it. Transactions appended to a typed one (an autolink, say) keep
          // its mark.
          apply: (tr, revealed) => {
            const typed = tr.getMeta(key);
            if (typed) return typed.revealed;
            return tr.getMeta('appendedTransaction') ? revealed : false;
          },
        },
        props: {
          handleDOMEvents: { beforeinput: typeItself },
          handleTextInput: typedByEngine,
          handleScrollToSelection: (view) => key.getState(view.state),
        },
      }),
    ];
  },
});
