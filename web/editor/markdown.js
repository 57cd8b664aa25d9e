// How card bodies read and write Markdown beyond the kit's defaults:
// paragraphs escape their block syntax, underline is "++text++", and blocks
// the editor cannot hold (tables, images, raw HTML, headings below level 3)
// are kept as raw Markdown and written back unchanged. Text blocks settle the
// form of their links (see markdown-links.js); `reread` reads Markdown with
// the card editor's own reader.
import { Extension, Node } from '@tiptap/core';
import Heading from '@tiptap/extension-heading';
import Paragraph from '@tiptap/extension-paragraph';
import Underline from '@tiptap/extension-underline';
import { escapeParagraphText } from '../card-format.js';
import { settleLinkForms } from './markdown-links.js';
import { settleEscapes } from './markdown-escapes.js';

const rawBlock = (token, helpers) =>
  helpers.createNode('rawMarkdown', { text: token.raw.replace(/\s+$/, '') });

export const RawMarkdown = Node.create({
  name: 'rawMarkdown',
  group: 'block',
  atom: true,
  selectable: true,
  addAttributes() {
    return {
      text: { default: '' },
      // A link reference definition.
      definition: { default: false, rendered: false, parseHTML: () => false },
    };
  },
  parseHTML() {
    return [{ tag: 'pre[data-raw-markdown]', getAttrs: (el) => ({ text: el.textContent }) }];
  },
  renderHTML({ node }) {
    return ['pre', { 'data-raw-markdown': '', class: 'raw-markdown', contenteditable: 'false' }, node.attrs.text];
  },
  // Searchable like any other text of the card.
  renderText: ({ node }) => node.attrs.text,
  markdownTokenName: 'table',
  parseMarkdown: rawBlock,
  renderMarkdown: (node) => node.attrs.text,
});

// Block HTML becomes a raw block; inline HTML goes on to the kit's handler.
export const RawHtmlBlocks = Extension.create({
  name: 'rawHtmlBlocks',
  priority: 1000,
  markdownTokenName: 'html',
  parseMarkdown: (token, helpers) => (token.block ? rawBlock(token, helpers) : null),
});

export const CardHeading = Heading.extend({
  addOptions() {
    return { ...this.parent?.(), levels: [1, 2, 3], reread: null };
  },
  parseMarkdown(token, helpers) {
    if (!this.options.levels.includes(token.depth)) return rawBlock(token, helpers);
    return this.parent(token, helpers);
  },
  renderMarkdown(node, helpers, context) {
    const { reread } = this.options;
    const markdown = this.parent(node, helpers, context);
    const level = node.attrs?.level ?? 1;
    // A heading of several lines (read from an underlined one) stays
    // underlined: a "#" heading ends with its line.
    const underlined = level <= 2 && markdown.includes('\n');
    const finish = underlined
      ? (text) => `${escapeParagraphText(text.replace(/^#+ /, ''))}\n${level === 1 ? '===' : '---'}`
      : (text) => text;
    return settleLinkForms(markdown, (text) => settleEscapes(text, finish, reread), reread);
  },
});

// Images and inline HTML tags stay in the text as written, shown as their
// Markdown; a tag pair keeps the text between them editable.
const INLINE_TAG = /^(?:<\/?[A-Za-z][\w-]*(?:\s[^<>]*)?\/?>|<!--[\s\S]*?-->)/;

// Where an inline token of ours might start in `src`, looked for only up to
// the next place where the reader's plain text stops by itself (a character
// that may start syntax, a hard break, an address). The reader asks before
// every piece of plain text; a search to the end of the paragraph each time
// made long paragraphs take quadratic time.
const TEXT_STOPS = /[\\<!\[`*~_]| {2,}\n|[hH][tT][tT][pP]|[fF][tT][pP]:\/\/|www\./.source;

function inlineStart(opening) {
  const pattern = new RegExp(`(${opening.source})|${TEXT_STOPS}`, 'g');
  return (src) => {
    pattern.lastIndex = 0;
    const found = pattern.exec(src);
    return found?.[1] === undefined ? -1 : found.index;
  };
}

const rawInline = (token, helpers) => helpers.createNode('rawInline', { text: token.raw });

export const RawInline = Node.create({
  name: 'rawInline',
  group: 'inline',
  inline: true,
  atom: true,
  selectable: true,
  addAttributes() {
    return { text: { default: '' } };
  },
  parseHTML() {
    return [{ tag: 'span[data-raw-markdown]', getAttrs: (el) => ({ text: el.textContent }) }];
  },
  renderHTML({ node }) {
    return ['span', { 'data-raw-markdown': '', class: 'raw-markdown', contenteditable: 'false' }, node.attrs.text];
  },
  renderText: ({ node }) => node.attrs.text,
  markdownTokenName: 'rawInline',
  parseMarkdown: rawInline,
  renderMarkdown: (node) => node.attrs.text,
  markdownTokenizer: {
    name: 'rawInline',
    level: 'inline',
    start: inlineStart(/</),
    tokenize(src) {
      const match = INLINE_TAG.exec(src);
      return match ? { type: 'rawInline', raw: match[0], text: match[0] } : undefined;
    },
  },
});

export const RawImages = Extension.create({
  name: 'rawImages',
  markdownTokenName: 'image',
  parseMarkdown: rawInline,
});

// A hard break is two blanks and a line feed, but the reader drops blanks
// the text itself ends with before it; after such text the break is a
// backslash and a line feed, which keeps them.
const keepSpaceBeforeBreaks = (markdown) => markdown.replace(/(?<=[ \t]) {2}\n/g, '\\\n');

export const CardParagraph = Paragraph.extend({
  addOptions() {
    return { ...this.parent?.(), reread: null };
  },
  renderMarkdown(node, helpers, context) {
    const { reread } = this.options;
    const listItemStart = context?.parentType === 'listItem' && context.index === 0;
    const finish = (text) => settleEscapes(text, (line) => escapeParagraphText(keepSpaceBeforeBreaks(line)), reread, { listItemStart });
    return settleLinkForms(this.parent(node, helpers, context), finish, reread);
  },
});

const UNDERLINE = /^\+\+(?=\S)([\s\S]*?\S)\+\+/;

export const CardUnderline = Underline.extend({
  renderMarkdown(node, helpers) {
    return `++${helpers.renderChildren(node)}++`;
  },
  markdownTokenizer: {
    name: 'underline',
    level: 'inline',
    start: inlineStart(/\+\+/),
    tokenize(src, _tokens, lexer) {
      const match = UNDERLINE.exec(src);
      if (!match) return undefined;
      return { type: 'underline', raw: match[0], text: match[1], tokens: lexer.inlineTokens(match[1]) };
    },
  },
});
