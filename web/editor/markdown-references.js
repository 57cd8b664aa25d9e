// Link reference definitions ("[d]: https://a.test "Title"") stay in the card
// as written, each a raw block, even when no link uses them or when a label is
// defined twice. Links that use them keep their written form (see
// markdown-links.js); to check that, a text block is reread together with the
// card's definitions.
import { Extension } from '@tiptap/core';
import { Tokenizer } from 'marked';

// The reader's own definition tokenizer; a label defined again gets a key no
// link can name ("]" never ends up in a label), so the reader keeps that
// definition as a block instead of dropping it.
export function definitionToken(src) {
  const token = Tokenizer.prototype.def.call(this, src);
  if (!token) return token;
  const links = this.lexer?.tokens?.links;
  if (links?.[token.tag]) {
    let index = 0;
    while (links[`]${index}`]) index++;
    token.tag = `]${index}`;
  }
  return token;
}

export const LinkDefinitions = Extension.create({
  name: 'linkDefinitions',
  markdownTokenName: 'def',
  parseMarkdown: (token, helpers) =>
    helpers.createNode('rawMarkdown', {
      text: token.raw.replace(/\s+$/, ''),
      definition: true,
    }),
});

const definitionsOf = new WeakMap();

// The card's definitions after `markdown`, so that its reference links read
// as links.
export function withDefinitions(markdown, doc) {
  let definitions = definitionsOf.get(doc);
  if (definitions === undefined) {
    const found = [];
    doc.descendants((node) => {
      if (node.type.name === 'rawMarkdown' && node.attrs.definition) found.push(node.attrs.text);
    });
    definitions = found.join('\n\n');
    definitionsOf.set(doc, definitions);
  }
  return definitions ? `${markdown}\n\n${definitions}` : markdown;
}
