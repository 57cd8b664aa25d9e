// Keeps reading a card's Markdown linear in its length in WebKit.
//
// The Markdown reader tries its rules at the start of the text still to read,
// each one a pattern anchored with "^". WebKit runs the patterns it cannot
// compile (a repeated group such as the thematic break's "(?:-[\t ]*){3,}")
// in an interpreter that, when the pattern fails at the start, tries it again
// at every later position, so each step of the reader cost time in the length
// of the rest of the card: a card of 1 MB took many minutes to open. Sticky
// patterns are only ever tried at `lastIndex`; given at 0, they match exactly
// what the anchored ones match.
import { Lexer, Tokenizer } from 'marked';

// The pattern's top-level alternatives, split at "|" outside groups and
// character classes.
function alternativesOf(source) {
  const alternatives = [];
  let depth = 0;
  let inClass = false;
  let start = 0;
  for (let index = 0; index < source.length; index++) {
    const char = source[index];
    if (char === '\\') index++;
    else if (inClass) inClass = char !== ']';
    else if (char === '[') inClass = true;
    else if (char === '(') depth++;
    else if (char === ')') depth--;
    else if (char === '|' && depth === 0) {
      alternatives.push(source.slice(start, index));
      start = index + 1;
    }
  }
  alternatives.push(source.slice(start));
  return alternatives;
}

// Whether the pattern can only ever match at the start of its text.
export function isAnchoredAtStart(pattern) {
  return (
    !pattern.global &&
    !pattern.multiline &&
    !pattern.sticky &&
    alternativesOf(pattern.source).every((alternative) => alternative.startsWith('^'))
  );
}

// The same pattern, tried only at the start of the text. Every use of it
// (exec, test, match, replace, search) goes through its `exec`, which starts
// each search at 0.
export function stickyAtStart(pattern) {
  const sticky = new RegExp(pattern.source, `${pattern.flags}y`);
  const exec = RegExp.prototype.exec;
  Object.defineProperty(sticky, 'exec', {
    value(text) {
      this.lastIndex = 0;
      return exec.call(this, text);
    },
  });
  return sticky;
}

// Makes every anchored rule in the given rule sets sticky.
export function anchorRules(ruleSets) {
  for (const rules of ruleSets) {
    for (const [name, rule] of Object.entries(rules)) {
      if (rule instanceof RegExp && isAnchoredAtStart(rule)) rules[name] = stickyAtStart(rule);
    }
  }
}

// The reader's block and inline rules, shared by all its instances; a rule
// made sticky before is left as it is.
export function anchorReaderRules() {
  const { block, inline } = Lexer.rules;
  anchorRules([...Object.values(block), ...Object.values(inline)]);
}

// A setext heading ("Title" over a line of "=" or "-") ends at its underline,
// which comes before the paragraph's first blank line. The reader's own rule
// walks the whole paragraph, slowly in WebKit's interpreter, even when no
// underline follows; a quick search rules that out first.
const BLANK_LINE = /\n\s*?\n/;
const UNDERLINE = /\n {0,3}(?:=+|-+) *(?:\n|$)/;

export function setextHeadingToken(src) {
  const blank = src.search(BLANK_LINE);
  const paragraph = blank === -1 ? src : src.slice(0, blank + 1);
  return UNDERLINE.test(paragraph) ? Tokenizer.prototype.lheading.call(this, src) : undefined;
}
