// Mod-Shift-Up and Mod-Shift-Down move the row around the caret among its
// siblings.
import { Extension } from '@tiptap/core';
import { moveRowByKeyboard } from './rows.js';

export const MoveListItem = Extension.create({
  name: 'moveListItem',

  addKeyboardShortcuts() {
    return {
      'Mod-Shift-ArrowUp': () => moveRowByKeyboard(this.editor, -1),
      'Mod-Shift-ArrowDown': () => moveRowByKeyboard(this.editor, 1),
    };
  },
});
