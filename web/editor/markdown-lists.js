// One Markdown list that mixes bullets and tasks is held as a bullet list and
// a task list side by side. They are written back as one list again, at the
// top level and in quotes, with a blank line between them only where the
// source had one. Lists made in the editor stay apart, one empty line between
// blocks.
import Blockquote from '@tiptap/extension-blockquote';
import Document from '@tiptap/extension-document';
import { BulletList, ListItem, OrderedList, TaskList } from '@tiptap/extension-list';
import { Lexer, Marked, Tokenizer } from 'marked';
import { definitionToken } from './markdown-references.js';
import { anchorReaderRules, setextHeadingToken } from './linear-reading.js';

// The kit's own test for a task among the items of a list.
const TASK_ITEM = /^\s*[-+*]\s+\[[ xX]\]\s+/;
const ENDS_WITH_BLANK_LINE = /\n[ \t]*\n\s*$/;

// The Markdown reader of one card editor: every list item records whether it
// follows the item above and leads into the one below without a blank line.
export function cardMarked() {
  anchorReaderRules();
  return new Marked({
    tokenizer: {
      list(src) {
        const list = Tokenizer.prototype.list.call(this, src);
        list?.items.forEach((item, index, items) => {
          item.joinedAbove = index > 0 && !ENDS_WITH_BLANK_LINE.test(items[index - 1].raw);
          item.joinedBelow = index < items.length - 1 && !ENDS_WITH_BLANK_LINE.test(item.raw);
        });
        return list;
      },
      def: definitionToken,
      lheading: setextHeadingToken,
    },
  });
}

const joinAttribute = { default: false, rendered: false, parseHTML: () => false };

// Only a bullet list carries the marks: in a mixed list every bullet list
// borders the task lists around it.
export const CardBulletList = BulletList.extend({
  addAttributes() {
    return { ...this.parent?.(), joinedAbove: joinAttribute, joinedBelow: joinAttribute };
  },

  parseMarkdown(token, helpers) {
    const list = this.parent(token, helpers);
    const items = token.items ?? [];
    if (Array.isArray(list) || !items.length) return list;
    const attrs = { joinedAbove: items[0].joinedAbove === true, joinedBelow: items.at(-1).joinedBelow === true };
    return { ...list, attrs: { ...list.attrs, ...attrs } };
  },
});

function startsMixedList(src) {
  const list = new Lexer({ gfm: true }).tokenizer.list(src);
  return Boolean(list?.items.some((item) => !TASK_ITEM.test(item.raw)));
}

// An item whose first line is empty (an empty item, or one that opens with a
// nested list) is written with its first block on the marker's line: the
// reader takes a marker followed by a blank and a line break for a
// paragraph, or ends the item there.
const BARE_MARKER = /^([-*+]|\d{1,9}[.)]) ?$/;

export const CardListItem = ListItem.extend({
  renderMarkdown(node, helpers, context) {
    const markdown = this.parent(node, helpers, context);
    const lineEnd = markdown.indexOf('\n');
    const first = lineEnd < 0 ? markdown : markdown.slice(0, lineEnd);
    if (!BARE_MARKER.test(first)) return markdown;
    const marker = first.trimEnd();
    if (lineEnd < 0) return marker;
    const rest = markdown.slice(lineEnd + 1);
    const indent = /^ +/.exec(rest)?.[0];
    return indent ? `${marker} ${rest.slice(indent.length)}` : markdown;
  },
});

// Only one to nine digits open a numbered item, as for the reader's own
// lists: "1234567890. x" and "c. x" are paragraphs (the kit's tokenizer took
// both for list items).
const orderedListTokenizer = OrderedList.config.markdownTokenizer;
const NUMBERED_ITEM = /^[ \t]*\d{1,9}[.)](?:[ \t]|\n|$)/;

export const CardOrderedList = OrderedList.extend({
  markdownTokenizer: {
    ...orderedListTokenizer,
    tokenize: (src, tokens, lexer) =>
      NUMBERED_ITEM.test(src) ? orderedListTokenizer.tokenize(src, tokens, lexer) : undefined,
  },
});

// A list that starts with tasks and goes on with bullets is left to the
// reader's own list, like one that starts with a bullet, so both read alike.
// A task list starts only where a line starts: the reader's paragraphs stop
// at list items by themselves, and the kit's own start test, made at the
// second character of a block, read "x- [ ] a" as "x" and a task.
const taskListTokenizer = TaskList.config.markdownTokenizer;

export const CardTaskList = TaskList.extend({
  markdownTokenizer: {
    ...taskListTokenizer,
    start: () => -1,
    tokenize(src, tokens, lexer) {
      const tasks = taskListTokenizer.tokenize(src, tokens, lexer);
      return tasks && !startsMixedList(src) ? tasks : undefined;
    },
  },
});

const writtenAsOneList = (above, below) =>
  (above.type === 'bulletList' && below.type === 'taskList' && above.attrs?.joinedBelow === true) ||
  (above.type === 'taskList' && below.type === 'bulletList' && below.attrs?.joinedAbove === true);

// Two bullet lists in a row would read as one list: every second one takes
// "*" for its bullets.
const otherBullets = (markdown) => markdown.replace(/^-(?= |$)/gm, '*');

// Blocks one after the other: `apart` between them, one line feed where a
// bullet list and a task list were written as one list.
function renderBlocks(node, helpers, apart) {
  let starred = false;
  return (node.content ?? [])
    .map((child, index, children) => {
      let text = helpers.renderChild(child, index);
      const above = children[index - 1];
      starred = child.type === 'bulletList' && above?.type === 'bulletList' && !starred;
      if (starred) text = otherBullets(text);
      if (index === 0) return text;
      return (writtenAsOneList(above, child) ? '\n' : apart) + text;
    })
    .join('');
}

export const CardDocument = Document.extend({
  renderMarkdown: (node, helpers) => renderBlocks(node, helpers, '\n\n'),
});

// Every line of the quote gets "> ", an empty line ">".
const quoteLine = (line) => (line.trim() ? `> ${line}` : '>');

export const CardBlockquote = Blockquote.extend({
  renderMarkdown: (node, helpers) =>
    node.content ? renderBlocks(node, helpers, '\n\n').split('\n').map(quoteLine).join('\n') : '',
});
