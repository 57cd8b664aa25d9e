// A link the user wrote as a bare address ("https://a.test", "www.a.test",
// "me@a.test") or in angle brackets ("<https://a.test>") is written back the
// same way, as long as that form still reads back to the same text and link.
// Every other link, and every link made in the editor, is written as
// "[text](address)".
import Link from '@tiptap/extension-link';
import { Plugin } from '@tiptap/pm/state';
import { dropEscapeMarks } from './markdown-escapes.js';
import { typedText } from './typed-text.js';

// The link mark writes both forms between these marks: "[", OPEN, the form
// it was written in, FORM_END, the link's inner Markdown, INNER_END, the rest
// of the bracketed link, CLOSE. The text block around it decides, once its
// whole Markdown is known, which form stays.
const OPEN = '\uFDD0';
const FORM_END = '\uFDD1';
const INNER_END = '\uFDD2';
const CLOSE = '\uFDD3';
const MARKERS = /[\uFDD0-\uFDD3]/;
// With an optional "\!" the kit puts in front of a bracketed link (so that
// "!" and "[" do not read as an image).
const CHOICE = /(\\!)?\[\uFDD0([^\uFDD0-\uFDD3]+)\uFDD1([^\uFDD0-\uFDD3]*)\uFDD2([^\uFDD0-\uFDD3]*)\uFDD3/g;

// A reference link ("[text][ref]", "[text][]", "[ref]") is kept whole.
const writtenForm = (raw) => {
  if (raw.startsWith('<')) return 'angle';
  if (!raw.startsWith('[')) return 'bare';
  return raw.endsWith(']') ? raw : null;
};

// Autolinking looks at the word before a blank, and at blanks typed after a
// link; a typed character that is no blank can do neither, and is not
// worth reading every change of the transaction again for. Blanks as the
// autolinker counts them: control characters, spaces and separators.
const BLANK = /[\0- \u00a0\u1680\u180e\u2000-\u2029\u205f\u3000]/;
const typedNoBlank = (tr) => {
  const text = typedText(tr);
  return text !== undefined && !BLANK.test(text);
};

function skippingTypedWords(plugin) {
  const { appendTransaction } = plugin.spec;
  return new Plugin({
    ...plugin.spec,
    appendTransaction: (transactions, oldState, newState) =>
      transactions.every(typedNoBlank) ? undefined : appendTransaction(transactions, oldState, newState),
  });
}

export const CardLink = Link.extend({
  addProseMirrorPlugins() {
    return this.parent().map((plugin) => (plugin.spec.key?.key.startsWith('autolink$') ? skippingTypedWords(plugin) : plugin));
  },

  addAttributes() {
    return {
      ...this.parent?.(),
      // How the source wrote the address: "bare", "angle" or null (brackets).
      written: { default: null, rendered: false, parseHTML: () => null },
    };
  },

  parseMarkdown(token, helpers) {
    const link = this.parent(token, helpers);
    return { ...link, attrs: { ...link.attrs, written: writtenForm(token.raw ?? '') } };
  },

  renderMarkdown(node, helpers, context) {
    const bracketed = this.parent(node, helpers, context);
    const { href, title, written } = node.attrs ?? {};
    const text = context?.meta?.markText ?? '';
    const inner = helpers.renderChildren(node);
    const kept = written?.startsWith('[')
      ? !MARKERS.test(written + bracketed)
      : written && !title && text && href?.endsWith(text) && !MARKERS.test(text + href);
    if (!kept || !bracketed.startsWith(`[${inner}]`)) return bracketed;
    return `[${OPEN}${written}${FORM_END}${inner}${INNER_END}${bracketed.slice(inner.length + 1)}${CLOSE}`;
  },
});

const sortedMarks = (marks) => [...marks].sort((a, b) => a.type.localeCompare(b.type));
const marksKey = (node) => JSON.stringify(sortedMarks(node.marks ?? []), (key, value) => (key === 'written' ? undefined : value));

// Neighbouring texts with the same marks as one text, however the reader
// split them (an escaped character is a text of its own).
function joinTexts(content) {
  const joined = [];
  for (const node of content) {
    const last = joined.at(-1);
    if (node.type === 'text' && last?.type === 'text' && marksKey(node) === marksKey(last)) {
      joined[joined.length - 1] = { ...last, text: last.text + node.text };
    } else {
      joined.push(node);
    }
  }
  return joined;
}

// A document as JSON, marks in a fixed order and without the written form.
const comparable = (document) =>
  JSON.stringify(document, (key, value) => {
    if (key === 'written') return undefined;
    if (key === 'content' && Array.isArray(value)) return joinTexts(value);
    return key === 'marks' ? sortedMarks(value) : value;
  });

const bracketedForm = ([, bang, , inner, rest]) => `${bang ?? ''}[${inner}${rest}`;

const keptForm = ([, bang, form, inner]) => {
  if (form.startsWith('[')) return `${bang ?? ''}${form}`;
  // The link's text as written, its Markdown marks kept, nothing escaped.
  const text = dropEscapeMarks(inner);
  return `${bang ? '!' : ''}${form === 'angle' ? `<${text}>` : text}`;
};

// What Markdown reads as, in a form to compare, through `parse` (Markdown →
// document). Answers are remembered, so a save rereads only the text blocks
// that changed since the last one.
export function markdownReader(parse) {
  const known = new Map();
  return (markdown) => {
    let read = known.get(markdown);
    if (read === undefined) {
      if (known.size >= 512) known.clear();
      read = comparable(parse(markdown));
      known.set(markdown, read);
    }
    return read;
  };
}

// Settles the form of every link in one text block's Markdown. `finish` turns
// the block's inline Markdown into its final text; `reread` is a
// markdownReader. A link keeps its written form only while the block still
// reads back exactly as it does with that link in brackets.
export function settleLinkForms(markdown, finish, reread) {
  const links = [...markdown.matchAll(CHOICE)];
  if (!links.length) return finish(markdown);
  const write = (keep) => {
    let index = 0;
    return finish(markdown.replace(CHOICE, (...match) => (keep[index++] ? keptForm(match) : bracketedForm(match))));
  };
  const wanted = reread(write(links.map(() => false)));
  const fits = (keep) => reread(write(keep)) === wanted;
  const keep = links.map(() => true);
  if (fits(keep)) return write(keep);
  // Some form reads differently (text typed against an address, say): keep
  // the others one by one.
  keep.fill(false);
  for (let index = 0; index < links.length; index++) {
    keep[index] = true;
    keep[index] = fits(keep);
  }
  return write(keep);
}
