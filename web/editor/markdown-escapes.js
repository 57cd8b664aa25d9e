// Text the user typed is written with the fewest backslashes that read back
// as the same text, and never with HTML entities: "R&D", "a < b", "2*3" and
// "snake_case" stay as typed. The writer marks every character that could
// start syntax; the text block around it, once its whole Markdown is known,
// keeps a backslash only where the block would otherwise read differently.

// Put in front of every character that may need a backslash.
const MARK = '\uFDD4';
const CANDIDATE = /[\\`*_[\]~<&+#]|(?<=\b(?:https?|ftp)):(?=\/\/)|(?<=\bwww)\.|(?<=[\w.+-])@(?=\w)/gi;

export const markEscapes = (text) => text.replace(CANDIDATE, `${MARK}$&`);

export const dropEscapeMarks = (markdown) => markdown.replaceAll(MARK, '');

// Marks the writer left where no text block settled them become backslashes.
export const settleLeftoverMarks = (markdown) => markdown.replaceAll(MARK, '\\');

const PUNCTUATION = /[!-/:-@[-`{-~]/;
const ENTITY = /^&(?:#\d{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});/;
const TAG_START = /[A-Za-z/!?]/;
const isSpace = (char) => char === undefined || /\s/.test(char);
const isWordChar = (char) => char !== undefined && /[\p{L}\p{N}]/u.test(char);

// Whether the character at `at` of the block's text needs a backslash:
// 'always', 'never', or 'maybe' (the block is read back to decide).
function need(text, at, { listItemStart }) {
  const char = text[at];
  const before = text[at - 1];
  const after = text[at + 1];
  switch (char) {
    case '\\':
      return after === '\n' || (after !== undefined && PUNCTUATION.test(after)) ? 'always' : 'never';
    case '*':
      return isSpace(before) && isSpace(after) ? 'never' : 'maybe';
    case '_':
      if (isSpace(before) && isSpace(after)) return 'never';
      return isWordChar(before) && isWordChar(after) ? 'never' : 'maybe';
    case '[':
      // "[ ] " at the start of a list item would make it a task.
      return at === 0 && listItemStart && /^\[[ xX]\]/.test(text) ? 'always' : 'maybe';
    case '<':
      return after !== undefined && TAG_START.test(after) ? 'maybe' : 'never';
    case '&':
      return ENTITY.test(text.slice(at, at + 40)) ? 'maybe' : 'never';
    case '+':
      return before === '+' || after === '+' ? 'maybe' : 'never';
    case '#': {
      // Only a closing run of "#" at the end of a heading line can vanish.
      const rest = /^#*[ \t]*(?:\n|$)/.exec(text.slice(at));
      return rest && (isSpace(before) || before === '#') ? 'maybe' : 'never';
    }
    default:
      return 'maybe';
  }
}

// More doubtful characters than this in one block are all kept escaped
// rather than each tried on its own.
const MOST_TRIED = 48;

// Settles the marks in one text block's Markdown. `finish` turns the block's
// inline Markdown into its final text; `reread` is a markdownReader (see
// markdown-links.js); `context.listItemStart`: the block opens a list item.
export function settleEscapes(markdown, finish, reread, context = {}) {
  if (!markdown.includes(MARK)) return finish(markdown);
  const parts = markdown.split(MARK);
  const text = parts.join('');
  const needs = [];
  let at = parts[0].length;
  for (const part of parts.slice(1)) {
    needs.push(need(text, at, context));
    at += part.length;
  }
  const write = (keep) => finish(parts.reduce((written, part, index) => written + (keep[index - 1] ? '\\' : '') + part));
  const keep = needs.map((kind) => kind !== 'never');
  const doubtful = needs.flatMap((kind, index) => (kind === 'maybe' ? [index] : []));
  if (!doubtful.length || doubtful.length > MOST_TRIED) return write(keep);
  const wanted = reread(write(keep));
  const fits = () => reread(write(keep)) === wanted;
  for (const index of doubtful) keep[index] = false;
  if (fits()) return write(keep);
  for (const index of doubtful) keep[index] = true;
  for (const index of doubtful) {
    keep[index] = false;
    keep[index] = !fits();
  }
  return write(keep);
}
