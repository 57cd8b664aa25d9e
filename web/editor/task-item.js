// A task row drawn the way the static body draws it: a label holding the
// checkbox, then the row's content. The stock row also keeps a visually
// hidden copy of its text beside the checkbox; positioned out of flow, those
// copies made WebKit lay out every row of the card again on each keystroke
// (5 ms a keystroke at 200 rows). The checkbox carries its name itself.
import { getRenderedAttributes } from '@tiptap/core';
import TaskItem from '@tiptap/extension-task-item';

// A task's checkbox is named by the task's own text: its paragraphs, without
// the rows nested under it.
export function checkboxName(text) {
  return text || 'Empty task';
}

function ownText(row) {
  let text = '';
  row.forEach((child) => {
    if (child.isTextblock) text += child.textContent;
  });
  return text;
}

function setAttribute(element, name, value) {
  if (element.getAttribute(name) !== value) element.setAttribute(name, value);
}

export const CardTaskItem = TaskItem.extend({
  addNodeView() {
    return ({ node, HTMLAttributes, getPos, editor }) => {
      const row = document.createElement('li');
      const label = document.createElement('label');
      const checkbox = document.createElement('input');
      const content = document.createElement('div');
      label.contentEditable = 'false';
      checkbox.type = 'checkbox';
      // Tab moves between the tasks' text; ⌘↵ or a click ticks.
      checkbox.tabIndex = -1;
      label.append(checkbox, document.createElement('span'));
      row.append(label, content);

      // The press would move the caret to the checkbox; only the tick counts.
      checkbox.addEventListener('mousedown', (event) => event.preventDefault());
      checkbox.addEventListener('change', () => {
        if (!editor.isEditable || typeof getPos !== 'function') {
          checkbox.checked = !checkbox.checked;
          return;
        }
        const { checked } = checkbox;
        editor
          .chain()
          .focus(undefined, { scrollIntoView: false })
          .command(({ tr }) => {
            const position = getPos();
            const current = typeof position === 'number' ? tr.doc.nodeAt(position) : null;
            if (!current) return false;
            tr.setNodeMarkup(position, undefined, { ...current.attrs, checked });
            return true;
          })
          .run();
      });

      let shownAttributes = {};
      const show = (shown, attributes) => {
        for (const name of Object.keys(shownAttributes)) if (!(name in attributes)) row.removeAttribute(name);
        for (const [name, value] of Object.entries(attributes)) {
          if (value === null || value === undefined) row.removeAttribute(name);
          else setAttribute(row, name, String(value));
        }
        shownAttributes = attributes;
        if (checkbox.checked !== shown.attrs.checked) checkbox.checked = shown.attrs.checked;
        setAttribute(checkbox, 'aria-label', checkboxName(ownText(shown)));
      };
      show(node, { ...this.options.HTMLAttributes, ...HTMLAttributes });

      return {
        dom: row,
        contentDOM: content,
        update: (updated) => {
          if (updated.type !== this.type) return false;
          show(updated, { ...this.options.HTMLAttributes, ...getRenderedAttributes(updated, editor.extensionManager.attributes) });
          return true;
        },
      };
    };
  },
});
