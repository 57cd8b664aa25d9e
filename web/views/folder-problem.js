// What the board shows while the host cannot read the notes folder: the
// reason in the system's words, what still works, and a way to look again.
// The board is ready all the same: settings and new cards work, and cards
// written meanwhile stay in the panel, marked as not saved, until the
// folder can be used.
import { host } from '../host.js';
import { dom } from './page.js';
import { pill } from './pill.js';

let shown = null;

export const folderProblemShown = () => shown !== null;

// Shows the host's reason; `retry` looks at the folder again.
export function showFolderProblem(error, retry) {
  const reason = String(error?.message ?? error);
  if (!shown) {
    shown = document.createElement('section');
    shown.className = 'card folder-problem';
    shown.setAttribute('role', 'alert');
    dom.app.prepend(shown);
  }
  const says = document.createElement('p');
  says.className = 'folder-problem-reason';
  says.textContent = `Cannot read the notes folder: ${reason}`;
  const still = document.createElement('p');
  still.textContent = 'Your cards stay in their files as they are. Settings and new cards still work; '
    + 'new cards are saved once the folder can be read and written again.';
  const actions = document.createElement('div');
  actions.className = 'folder-problem-actions';
  actions.append(pill('Try Again', retry), pill('Open Folder', () => host.openNotesFolder().catch(() => {})));
  shown.replaceChildren(says, still, actions);
}

export function hideFolderProblem() {
  shown?.remove();
  shown = null;
}
