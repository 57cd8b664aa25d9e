// The card editor and what other page modules use of it.
export { createCardEditor, focusEditor, isDocumentValid, linkAtCaret, removeLinkAt } from './card-editor.js';
export { moveRow, moveRows, rowAround, rowTextRange, taskRowsInSelection } from './rows.js';
export { celebrateCheck, shakeUncheck } from './check-animations.js';
export { windowFocused, setWindowFocused } from './window-focus.js';
export { htmlToLines } from './paste.js';
export { lineRects } from './selection-marker.js';
export { bodyText, readBody, renderBody } from './static-body.js';
