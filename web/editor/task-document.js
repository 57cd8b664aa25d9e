// A task card's document is exactly one task list; Shift-Enter splits the
// paragraph so that one task can hold several.
import { Extension, Node } from '@tiptap/core';

export const TaskDocument = Node.create({
  name: 'doc',
  topNode: true,
  content: 'taskList',
  // A replaced top node must say how it is written, or the card saves empty.
  renderMarkdown: (node, h) => (node.content ? h.renderChildren(node.content, '\n\n') : ''),
});

export const TaskLineBreak = Extension.create({
  name: 'taskLineBreak',

  addKeyboardShortcuts() {
    return { 'Shift-Enter': () => this.editor.commands.splitBlock() };
  },
});
