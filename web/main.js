// Entry point of the page: wires the layers together and starts the board.
// Layers import downwards only: host and helpers → cards → views →
// behaviours → this file. Lower layers reach higher ones only through the
// hooks given here.
import { host } from './host.js';
import { localizeKeyHints } from './keys.js';
import { LISTS } from './cards/records.js';
import { flushSaves, onOutsideVersionReplaced, onSaveStateChanged, quitWhenSaved } from './cards/saving.js';
import { listContainer } from './views/page.js';
import { isSearchOpen } from './views/search.js';
import { buildCard, setCardHooks, showSaveState } from './views/card-view.js';
import { cardsInSight, drawBody } from './views/card-body.js';
import { keepOutsideCopy, reconcileBoard, setupReconcileOnLeave } from './views/reconcile.js';
import { setupScrollEdge } from './views/scroll-edge.js';
import { showFolderProblem } from './views/folder-problem.js';
import { followScreenReader } from './views/screen-reader.js';
import { placeTabIndicator, refreshBoard, restoreCurrentList, selectList, showAddedCard, showSettings } from './views/board.js';
import { applySettings, setupSettingsView } from './views/settings-view.js';
import { attachCardInteractions, setupLinkMenu } from './behaviours/interactions.js';
import { attachTitleKeys, editorExits } from './behaviours/card-keys.js';
import { attachRowMoves } from './behaviours/row-moves.js';
import { attachPageKeys } from './behaviours/page-keys.js';
import { attachBarHandlers } from './behaviours/bar.js';
import { attachListReorder } from './behaviours/drag/card-drag.js';
import { attachRowDrag, setupRowDrag } from './behaviours/drag/row-drag.js';
import { returnHome, setupPosition } from './behaviours/panel/position.js';
import { setupContentBounds } from './behaviours/panel/bounds.js';
import { setupFocusTracking } from './behaviours/panel/focus.js';
import { setupHoverEmulation } from './behaviours/panel/hover.js';
import { animateShow, setupShowHide } from './behaviours/panel/show-hide.js';

function wire() {
  setCardHooks({
    editorExits,
    cardDrawn: (card) => {
      attachTitleKeys(card);
      attachCardInteractions(card);
      attachRowMoves(card);
    },
    editorBuilt: attachRowDrag,
  });
  onSaveStateChanged(showSaveState);
  onOutsideVersionReplaced(keepOutsideCopy);
  for (const list of LISTS) attachListReorder(listContainer(list), list);
  setupRowDrag({
    showTab: (tab) => {
      if (!isSearchOpen()) selectList(tab.dataset.list);
    },
  });
  setupSettingsView({ returnHome });
  attachBarHandlers();
  setupLinkMenu();
  attachPageKeys();
  window.addEventListener('pagehide', () => flushSaves());
  setupHoverEmulation();
  setupPosition();
  setupContentBounds();
  setupFocusTracking();
  setupScrollEdge();
  setupReconcileOnLeave();
}

async function start() {
  // The host reads the settings and the notes while the page wires itself.
  const settingsRead = host.getSettings();
  const notesRead = host.listNotes();
  notesRead.catch(() => {});
  restoreCurrentList();
  localizeKeyHints(document);
  wire();
  host.onOpenSettings(() => showSettings(true));
  host.onScreenReader(followScreenReader);
  host.screenReaderRunning().then(followScreenReader, () => {});
  host.onNoteAdded(showAddedCard);
  setupShowHide();
  host.onQuitRequested(quitWhenSaved);
  // Other programs may change the notes folder; showing the panel checks
  // again in case a change was not announced. A change announced while the
  // board is being built is looked at once it is ready.
  const ready = () => document.body.dataset.board === 'ready';
  let changedWhileStarting = false;
  host.onNotesChanged(() => {
    if (ready()) reconcileBoard();
    else changedWhileStarting = true;
  });
  host.onPanelShown(() => ready() && reconcileBoard());
  let notes = [];
  try {
    applySettings(await settingsRead);
  } catch (error) {
    console.error('start failed', error);
    return;
  }
  // A notes folder that cannot be read leaves the board empty and says why;
  // the rest of the panel works, and showing it again looks again.
  try {
    notes = await notesRead;
  } catch (error) {
    showFolderProblem(error, reconcileBoard);
  }
  // From here to the ready mark: the page's own work of building the board.
  performance.mark('notes-listed');
  for (const card of notes) buildCard(card);
  refreshBoard();
  // Only the cards in sight are drawn before the first frame; they and the
  // others near the view get their editors right after.
  for (const card of cardsInSight()) drawBody(card);
  placeTabIndicator(false);
  animateShow();
  document.body.dataset.board = 'ready';
  performance.mark('board-ready');
  if (changedWhileStarting) reconcileBoard();
}

// The page shows nothing until its board is built, or could not be: the
// entry animation brings in the bar and the cards, and a bar drawn before it
// would show, vanish and come in again. (Revealed in the same task as the
// animation starts, so no frame comes between.)
start().finally(() => document.documentElement.classList.remove('starting'));
