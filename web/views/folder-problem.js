// What the board shows while the host cannot read the notes folder: the
// reason in the system's words, what still works, and a way to look again.
// The board is ready all the same: settings and new cards work, and cards
// written meanwhile stay in the panel, marked as not saved, until the
// folder can be used.
import { host } from '../host.js';
import { announce } from '../announce.js';
import { dom } from './page.js';
import { pill } from './pill.js';
import { focusBoard } from './card-focus.js';

let shown = null;

export const folderProblemShown = () => shown !== null;

const holdsFocus = () => Boolean(shown?.contains(document.activeElement));

// Shows the host's reason; `retry` looks at the folder again. Looking again
// from the notice's own button and finding the same problem keeps the
// notice as it is, with the focus, and says so.
export function showFolderProblem(error, retry) {
  const reason = `Cannot read the notes folder: ${String(error?.message ?? error)}`;
  const focused = holdsFocus();
  if (shown?.querySelector('.folder-problem-reason').textContent === reason) {
    if (focused) announce(`Still: ${reason}`);
    return;
  }
  if (!shown) {
    shown = document.createElement('section');
    shown.className = 'card folder-problem';
    shown.setAttribute('role', 'alert');
    dom.app.prepend(shown);
  }
  const says = document.createElement('p');
  says.className = 'folder-problem-reason';
  says.textContent = reason;
  const still = document.createElement('p');
  still.textContent = 'Your cards stay in their files as they are. Settings and new cards still work; '
    + 'new cards are saved once the folder can be read and written again.';
  const actions = document.createElement('div');
  actions.className = 'folder-problem-actions';
  const tryAgain = pill('Try Again', retry);
  actions.append(tryAgain, pill('Open Folder', () => host.openNotesFolder().catch(() => {})));
  shown.replaceChildren(says, still, actions);
  if (focused) tryAgain.focus();
}

// The notice goes; the focus on one of its buttons goes to the board, which
// says where it is, and the user hears why.
export function hideFolderProblem() {
  if (!shown) return;
  const focused = holdsFocus();
  shown.remove();
  shown = null;
  if (!focused) return;
  focusBoard();
  announce('The notes folder can be read again');
}
