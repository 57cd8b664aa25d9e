// The Markdown extension as a card uses it: the body is read noting the
// source text of every top-level block, text is written with escape marks
// that its text block settles (see markdown-escapes.js), and the card's
// Markdown keeps untouched blocks as they were read (see markdown-source.js).
import { Markdown } from '@tiptap/markdown';
import { markEscapes, settleLeftoverMarks } from './markdown-escapes.js';
import { bodySources, readWithSources, withSources } from './markdown-source.js';

export const CardMarkdown = Markdown.extend({
  addOptions() {
    // `source`: the Markdown to read as the initial content, or null.
    return { ...this.parent?.(), source: null };
  },

  addStorage() {
    // What readWithSources answered for the initial content.
    return { ...this.parent?.(), read: { blocks: [], types: [] } };
  },

  onBeforeCreate() {
    this.parent?.();
    const manager = this.editor.markdown;
    const inCode = (node, parent) =>
      manager.codeTypes.has(parent?.type) || (node.marks ?? []).some((mark) => manager.codeTypes.has(mark.type ?? mark));
    // Text as typed, its doubtful characters marked; never HTML entities.
    manager.encodeTextForMarkdown = (text, node, parent) => (inCode(node, parent) ? text : markEscapes(text));
    const { source } = this.options;
    if (source === null) return;
    const { json, ...read } = readWithSources(manager, source);
    this.storage.read = read;
    if (json.content?.length) this.editor.options.content = json;
  },
});

// Makes `editor.getMarkdown` write `body` back as read wherever it is
// untouched; `text` is what the editor read for it. Call once the loaded
// document is final.
export function keepBodySource(editor, text, body) {
  const sources = bodySources(editor.state.doc, editor.storage.markdown.read, text, body);
  editor.getMarkdown = () => settleLeftoverMarks(editor.markdown.serialize(withSources(editor.state.doc, sources)));
}
