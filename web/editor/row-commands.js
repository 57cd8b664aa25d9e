// Space or Enter over a selection of several tasks checks them all, or
// unchecks them all when none is left to check; ⌘↵ does the same for the
// task at the caret.
import { Extension } from '@tiptap/core';
import { AllSelection } from '@tiptap/pm/state';
import { taskRowsInSelection } from './rows.js';

// Gives every row the new state in one step (empty rows are never checked)
// and tells the card which rows changed.
function setTasks(view, rows, checked) {
  const tr = view.state.tr;
  const positions = [];
  for (const row of rows) {
    if (checked && row.empty) continue;
    if (row.checked !== checked) positions.push(row.pos);
    tr.setNodeAttribute(row.pos, 'checked', checked);
  }
  view.dispatch(tr);
  view.dom.dispatchEvent(
    new CustomEvent('tasks-toggled', { bubbles: true, detail: { positions, checked } }),
  );
  return true;
}

export function toggleSelectedTasks(view) {
  const { state } = view;
  const { selection } = state;
  if (selection.empty) return false;
  const rows = taskRowsInSelection(state);
  if (rows.length < (selection instanceof AllSelection ? 1 : 2)) return false;
  return setTasks(view, rows, rows.some((row) => !row.checked && !row.empty));
}

// ⌘↵ ticks the task at the caret, or the selected tasks, from the keyboard.
// Off a task it is left to the editor (a line break in a note).
function innermostTask(state) {
  const { $from } = state.selection;
  for (let depth = $from.depth; depth > 0; depth--) {
    const node = $from.node(depth);
    if (node.type.name === 'taskItem') {
      return { pos: $from.before(depth), checked: Boolean(node.attrs.checked), empty: !node.textContent.trim() };
    }
  }
  return null;
}

export function toggleTasksAtCaret(view) {
  const { state } = view;
  const selected = state.selection.empty ? [] : taskRowsInSelection(state);
  const rows = selected.length ? selected : [innermostTask(state)].filter(Boolean);
  if (!rows.length) return false;
  return setTasks(view, rows, rows.some((row) => !row.checked && !row.empty));
}

export const RowCommands = Extension.create({
  name: 'rowCommands',
  priority: 1000,

  addKeyboardShortcuts() {
    const toggle = () => toggleSelectedTasks(this.editor.view);
    return { Space: toggle, Enter: toggle, 'Mod-Enter': () => toggleTasksAtCaret(this.editor.view) };
  },
});
