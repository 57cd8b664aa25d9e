// One Markdown list that mixes bullets and tasks is held as a bullet list and
// a task list side by side. They are written back as one list again, at the
// top level and in quotes, with a blank line between them only where the
// source had one. Lists made in the editor stay apart, one empty line between
// blocks.
import Blockquote from '@tiptap/extension-blockquote';
import Document from '@tiptap/extension-document';
import { BulletList, TaskList } from '@tiptap/extension-list';
import { Lexer, Marked, Tokenizer } from 'marked';
import { definitionToken, isDefinition } from './markdown-references.js';

// The kit's own test for a task among the items of a list.
const TASK_ITEM = /^\s*[-+*]\s+\[[ xX]\]\s+/;
const ENDS_WITH_BLANK_LINE = /\n[ \t]*\n\s*$/;

// The Markdown reader of one card editor: every list item records whether it
// follows the item above and leads into the one below without a blank line.
export function cardMarked() {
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

// A list that starts with tasks and goes on with bullets is left to the
// reader's own list, like one that starts with a bullet, so both read alike.
const taskListTokenizer = TaskList.config.markdownTokenizer;

export const CardTaskList = TaskList.extend({
  markdownTokenizer: {
    ...taskListTokenizer,
    tokenize(src, tokens, lexer) {
      const tasks = taskListTokenizer.tokenize(src, tokens, lexer);
      return tasks && !startsMixedList(src) ? tasks : undefined;
    },
  },
});

const writtenAsOneList = (above, below) =>
  (isDefinition(above) && isDefinition(below) && above.attrs.joinedBelow === true) ||
  (above.type === 'bulletList' && below.type === 'taskList' && above.attrs?.joinedBelow === true) ||
  (above.type === 'taskList' && below.type === 'bulletList' && below.attrs?.joinedAbove === true);

// Blocks one after the other: `apart` between them, one line feed where a
// bullet list and a task list were written as one list, or link definitions
// line by line.
const renderBlocks = (node, helpers, apart) =>
  (node.content ?? [])
    .map((child, index, children) => {
      const text = helpers.renderChild(child, index);
      if (index === 0) return text;
      return (writtenAsOneList(children[index - 1], child) ? '\n' : apart) + text;
    })
    .join('');

export const CardDocument = Document.extend({
  renderMarkdown: (node, helpers) => renderBlocks(node, helpers, '\n\n'),
});

// Every line of the quote gets "> ", an empty line ">".
const quoteLine = (line) => (line.trim() ? `> ${line}` : '>');

export const CardBlockquote = Blockquote.extend({
  renderMarkdown: (node, helpers) =>
    node.content ? renderBlocks(node, helpers, '\n\n').split('\n').map(quoteLine).join('\n') : '',
});
