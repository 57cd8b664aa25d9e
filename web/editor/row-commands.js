// Space or Enter over a selection of several tasks checks them all, or
// unchecks them all when none is left to check.
import { Extension } from '@tiptap/core';
import { AllSelection } from '@tiptap/pm/state';
import { taskRowsInSelection } from './rows.js';

export function toggleSelectedTasks(view) {
  const { state } = view;
  const { selection } = state;
  if (selection.empty) return false;
  const rows = taskRowsInSelection(state);
  if (rows.length < (selection instanceof AllSelection ? 1 : 2)) return false;
  const checked = rows.some((row) => !row.checked && !row.empty);
  const tr = state.tr;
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

export const RowCommands = Extension.create({
  name: 'rowCommands',
  priority: 1000,

  addKeyboardShortcuts() {
    const toggle = () => toggleSelectedTasks(this.editor.view);
    return { Space: toggle, Enter: toggle };
  },
});
