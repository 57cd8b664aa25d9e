// How card bodies read and write Markdown beyond the kit's defaults:
// paragraphs escape their block syntax, underline is "++text++", and blocks
// the editor cannot hold (tables, images, raw HTML, headings below level 3)
// are kept as raw Markdown and written back unchanged.
import { Extension, Node } from '@tiptap/core';
import Heading from '@tiptap/extension-heading';
import Paragraph from '@tiptap/extension-paragraph';
import Underline from '@tiptap/extension-underline';
import { escapeParagraphText } from '../card-format.js';

function holdsUnknownInline(tokens = []) {
  return tokens.some(
    (token) =>
      token.type === 'image' || token.type === 'html' || holdsUnknownInline(token.tokens),
  );
}

const rawBlock = (token, helpers) =>
  helpers.createNode('rawMarkdown', { text: token.raw.replace(/\s+$/, '') });

export const RawMarkdown = Node.create({
  name: 'rawMarkdown',
  group: 'block',
  atom: true,
  selectable: true,
  addAttributes() {
    return { text: { default: '' } };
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
  parseMarkdown(token, helpers) {
    if (!this.options.levels.includes(token.depth)) return rawBlock(token, helpers);
    return this.parent(token, helpers);
  },
}).configure({ levels: [1, 2, 3] });

export const CardParagraph = Paragraph.extend({
  parseMarkdown(token, helpers) {
    if (holdsUnknownInline(token.tokens)) return rawBlock(token, helpers);
    return this.parent(token, helpers);
  },
  renderMarkdown(node, helpers, context) {
    return escapeParagraphText(this.parent(node, helpers, context));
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
    start: (src) => src.indexOf('++'),
    tokenize(src, _tokens, lexer) {
      const match = UNDERLINE.exec(src);
      if (!match) return undefined;
      return { type: 'underline', raw: match[0], text: match[1], tokens: lexer.inlineTokens(match[1]) };
    },
  },
});
