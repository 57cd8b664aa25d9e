// A card body without an editor: the document the card's editor would open,
// read from the same Markdown with the editor's own extensions and drawn
// with its schema, classes and placeholders, but with nothing live in it. A
// card far from the view shows this; it costs a fraction of an editor.
import { getSchema, getText, getTextSerializersFromSchema } from '@tiptap/core';
import { DOMSerializer } from '@tiptap/pm/model';
import { Transform } from '@tiptap/pm/transform';
import { MarkdownManager } from '@tiptap/markdown';
import { deleteEmptyTaskMarkers, markEmptyTasks } from '../card-format.js';
import { EMPTY_TASK_DOCUMENT, bodyAttributes, extensionsFor } from './card-editor.js';
import { cardMarked } from './markdown-lists.js';
import { TASK_PLACEHOLDER } from './task-placeholder.js';
import { checkboxName } from './task-item.js';

const NOTE_PLACEHOLDER = 'Write something…';
const TEXT_BLOCKS = 'p, h1, h2, h3, pre > code';

// One reader per card kind, made on first use: the schema, the Markdown
// parser and the DOM serializer of that kind's editor. Writing Markdown is
// the editor's job, so the reader never rereads.
const readers = new Map();

function readerFor(kind) {
  let reader = readers.get(kind);
  if (!reader) {
    const extensions = extensionsFor(kind, () => {
      throw new Error('a static card body writes no Markdown');
    });
    const schema = getSchema(extensions);
    reader = {
      schema,
      markdown: new MarkdownManager({ marked: cardMarked(), extensions }),
      serializer: DOMSerializer.fromSchema(schema),
    };
    readers.set(kind, reader);
  }
  return reader;
}

// The document a new editor of this kind would hold for the body, or null
// when it does not fit the kind's schema (a task card then opens as a note).
export function readBody(kind, body) {
  const { schema, markdown } = readerFor(kind);
  try {
    if (kind === 'tasks' && !body.trim()) return schema.nodeFromJSON(EMPTY_TASK_DOCUMENT);
    const json = markdown.parse(kind === 'tasks' ? markEmptyTasks(body) : body);
    let doc = json.content?.length ? schema.nodeFromJSON(json) : schema.topNodeType.createAndFill();
    doc.check();
    if (kind === 'tasks') {
      const transform = new Transform(doc);
      if (deleteEmptyTaskMarkers(transform)) doc = transform.doc;
    }
    return doc;
  } catch {
    return null;
  }
}

// The text search looks in, as the editor's own getText gives it.
const texts = new WeakMap();
const textSerializers = new WeakMap(); // schema → its nodes' text writers

export function bodyText(doc) {
  let text = texts.get(doc);
  if (text === undefined) {
    const { schema } = doc.type;
    if (!textSerializers.has(schema)) textSerializers.set(schema, getTextSerializersFromSchema(schema));
    text = getText(doc, { blockSeparator: '\n\n', textSerializers: textSerializers.get(schema) });
    texts.set(doc, text);
  }
  return text;
}

// Empty text blocks get the line break and the placeholder an editor gives
// them, so the card keeps its height and look.
function fillEmptyBlocks(root, kind, empty) {
  for (const block of root.querySelectorAll(TEXT_BLOCKS)) {
    const blank = !block.firstChild;
    if (blank || block.lastChild.nodeName === 'BR') {
      const trailing = document.createElement('br');
      trailing.className = 'ProseMirror-trailingBreak';
      block.append(trailing);
    }
    if (!blank) continue;
    if (kind === 'tasks' && block.matches('li[data-checked] > div > p')) {
      block.className = 'is-empty';
      block.dataset.placeholder = TASK_PLACEHOLDER;
    } else if (kind === 'note' && empty && block === root.firstElementChild) {
      block.className = 'is-empty is-editor-empty';
      block.dataset.placeholder = NOTE_PLACEHOLDER;
    }
  }
}

// Screen readers read the body as they read an editor's: a named text field
// whose checkboxes say their tasks. It takes the focus in the editor's place
// in the tab order (the card then builds its editor); the checkboxes do not.
function nameForReaders(root, kind) {
  root.setAttribute('role', 'textbox');
  for (const [name, value] of Object.entries(bodyAttributes(kind))) root.setAttribute(name, value);
  root.tabIndex = 0;
  for (const checkbox of root.querySelectorAll('li[data-checked] > label > input')) {
    checkbox.tabIndex = -1;
    const paragraphs = checkbox.parentElement.nextElementSibling?.querySelectorAll(':scope > p') ?? [];
    checkbox.setAttribute('aria-label', checkboxName([...paragraphs].map((p) => p.textContent).join('')));
  }
}

// The body drawn as the editor of that kind draws it, inert: pointer
// presses go to the card's body element, which builds the editor. The
// document may come from the kind's reader or from a released editor.
export function renderBody(doc, kind) {
  const root = document.createElement('div');
  root.className = 'tiptap ProseMirror note-static';
  root.setAttribute('translate', 'no');
  root.append(readerFor(kind).serializer.serializeFragment(doc.content));
  fillEmptyBlocks(root, kind, !doc.textContent && doc.childCount <= 1);
  nameForReaders(root, kind);
  return root;
}
