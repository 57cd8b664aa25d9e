// One card's rich-text editor, configured for its kind: a free note or a
// task list.
import { Editor } from '@tiptap/core';
import StarterKit from '@tiptap/starter-kit';
import { Placeholder } from '@tiptap/extensions';
import { AllSelection, Selection } from '@tiptap/pm/state';
import { getMarkRange } from '@tiptap/core';
import { markEmptyTasks, removeEmptyTaskMarkers } from '../card-format.js';
import { CardMarkdown, keepBodySource } from './card-markdown.js';
import {
  CardHeading,
  CardParagraph,
  CardUnderline,
  RawHtmlBlocks,
  RawImages,
  RawInline,
  RawMarkdown,
} from './markdown.js';
import { CardLink, markdownReader } from './markdown-links.js';
import { LinkDefinitions, withDefinitions } from './markdown-references.js';
import {
  CardBlockquote,
  CardBulletList,
  CardDocument,
  CardListItem,
  CardOrderedList,
  CardTaskList,
  cardMarked,
} from './markdown-lists.js';
import { TaskDocument, TaskLineBreak } from './task-document.js';
import { MoveListItem } from './move-list-item.js';
import { CardTaskItem } from './task-item.js';
import { TaskPlaceholder } from './task-placeholder.js';
import { RowSelection } from './row-selection.js';
import { RowCommands } from './row-commands.js';
import { CurrentRow } from './current-row.js';
import { SelectionMarker } from './selection-marker.js';
import { TypedText } from './typed-text.js';
import { handlePaste } from './paste.js';
import { cardKeyHandler } from './keys.js';

// Text fields of the page: no spelling marks, no corrections, no suggestions.
export const INPUT_ATTRIBUTES = {
  spellcheck: 'false',
  autocorrect: 'off',
  autocapitalize: 'off',
  autocomplete: 'off',
  writingsuggestions: 'false',
};

// A card body reads as a multi-line text field named after the card's kind.
export function bodyAttributes(kind) {
  return { 'aria-multiline': 'true', 'aria-label': kind === 'tasks' ? 'Tasks' : 'Note' };
}

export const EMPTY_TASK_DOCUMENT = {
  type: 'doc',
  content: [
    { type: 'taskList', content: [{ type: 'taskItem', attrs: { checked: false }, content: [{ type: 'paragraph' }] }] },
  ],
};

// `reread` reads Markdown with this editor's own reader (the editor exists by
// the time anything is written); `source` is the Markdown the editor starts
// from, or null.
export function extensionsFor(kind, reread, source = null) {
  const tasks = kind === 'tasks';
  return [
    StarterKit.configure({
      document: false,
      paragraph: false,
      hardBreak: tasks ? false : undefined,
      underline: false,
      heading: false,
      link: false,
      bulletList: false,
      orderedList: false,
      listItem: false,
      blockquote: false,
      trailingNode: false,
    }),
    CardLink.configure({ openOnClick: false, autolink: true, linkOnPaste: true, defaultProtocol: 'https' }),
    CardBulletList,
    CardOrderedList,
    CardListItem,
    CardBlockquote,
    CardParagraph.configure({ reread }),
    CardHeading.configure({ reread }),
    CardUnderline,
    RawMarkdown,
    LinkDefinitions,
    RawHtmlBlocks,
    RawInline,
    RawImages,
    ...(tasks ? [TaskDocument, TaskLineBreak] : [CardDocument]),
    CardTaskList,
    CardTaskItem.configure({ nested: !tasks }),
    tasks
      ? TaskPlaceholder
      : Placeholder.configure({ showOnlyCurrent: true, placeholder: ({ editor }) => (editor.isEmpty ? 'Write something…' : '') }),
    MoveListItem,
    RowSelection,
    RowCommands,
    CurrentRow,
    SelectionMarker,
    TypedText,
    // Each editor gets its own tokenizer set; a shared one grows with every card.
    CardMarkdown.configure({ marked: cardMarked(), source }),
  ];
}

function collapseToEnd(editor) {
  const { state, view } = editor;
  const { selection } = state;
  if (selection.empty) return;
  const end =
    selection instanceof AllSelection
      ? Selection.atEnd(state.doc)
      : Selection.near(state.doc.resolve(selection.to), -1);
  view.dispatch(state.tr.setSelection(end));
}

export function createCardEditor(element, kind, body, callbacks) {
  const tasks = kind === 'tasks';
  const blankTasks = tasks && !body.trim();
  const text = blankTasks ? null : tasks ? markEmptyTasks(body) : body;
  let editor;
  const read = markdownReader((markdown) => editor.markdown.parse(markdown));
  editor = new Editor({
    element,
    extensions: extensionsFor(kind, (markdown) => read(withDefinitions(markdown, editor.state.doc)), text),
    // A Markdown body is read by the Markdown extension itself.
    content: blankTasks ? EMPTY_TASK_DOCUMENT : '',
    enableInputRules: ['bold', 'italic'],
    // Nothing listens for the kit's delete events; their watcher reads the
    // steps of every change again in a timer after each keystroke.
    enableCoreExtensions: { delete: false },
    editorProps: {
      attributes: { ...INPUT_ATTRIBUTES, ...bodyAttributes(kind) },
      handlePaste: (view, event) => handlePaste(view, event, kind),
      handleKeyDown: cardKeyHandler(kind, callbacks, () => editor),
    },
    onUpdate: () => callbacks.onChange(),
    onBlur: () => {
      collapseToEnd(editor);
      callbacks.onBlur();
    },
  });
  keepExtensionAttributes(editor);
  if (tasks) removeEmptyTaskMarkers(editor);
  keepBodySource(editor, text, body);
  return editor;
}

// The extensions' attributes are fixed once the editor exists, but the kit
// works them out afresh, over every extension, each time they are read; a
// task row's view reads them on every change to its row.
function keepExtensionAttributes(editor) {
  const { extensionManager } = editor;
  Object.defineProperty(extensionManager, 'attributes', { value: extensionManager.attributes });
}

export function isDocumentValid(editor) {
  try {
    editor.state.doc.check();
    return true;
  } catch {
    return false;
  }
}

// The range of the link at a position, or failing that at the next one.
function linkRangeAt(state, position) {
  const link = state.schema.marks.link;
  const size = state.doc.content.size;
  const at = (pos) => (pos >= 0 && pos <= size ? getMarkRange(state.doc.resolve(pos), link) : undefined);
  return at(position) ?? at(position + 1);
}

export function removeLinkAt(editor, position) {
  const { state } = editor;
  const range = linkRangeAt(state, position);
  if (!range) return;
  editor.view.dispatch(state.tr.removeMark(range.from, range.to, state.schema.marks.link));
}

// The link element the caret stands in or just after, or null.
export function linkAtCaret(editor) {
  const { state, view } = editor;
  const { from } = state.selection;
  const range = linkRangeAt(state, from) ?? linkRangeAt(state, from - 1);
  if (!range) return null;
  const { node } = view.domAtPos(range.from + 1);
  const element = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
  return element?.closest('a[href]') ?? null;
}

// Focuses the editor with the caret at its start or end at once (the kit's
// focus command waits for the next frame, and keys typed meanwhile would land
// elsewhere).
export function focusEditor(editor, where) {
  const { state, view } = editor;
  const caret = where === 'start' ? Selection.atStart(state.doc) : Selection.atEnd(state.doc);
  view.focus();
  view.dispatch(state.tr.setSelection(caret).scrollIntoView());
}
