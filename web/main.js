// Entry point of the page: wires the layers together and starts the board.
// Layers import downwards only: host and helpers → cards → views →
// behaviours → this file. Lower layers reach higher ones only through the
// hooks given here.
import { host } from './host.js';
import { localizeKeyHints } from './keys.js';
import { LISTS, allCards } from './cards/records.js';
import { flushSaves } from './cards/saving.js';
import { listContainer } from './views/page.js';
import { isSearchOpen } from './views/search.js';
import { buildCard, buildRemainingEditors, setCardHooks } from './views/card-view.js';
import { getCurrentList, placeTabIndicator, refreshBoard, restoreCurrentList, selectList, showSettings } from './views/board.js';
import { applySettings, setupSettingsView } from './views/settings-view.js';
import { attachCardInteractions, setupLinkMenu } from './behaviours/interactions.js';
import { attachTitleKeys, editorExits } from './behaviours/card-keys.js';
import { attachPageKeys } from './behaviours/page-keys.js';
import { attachBarHandlers } from './behaviours/bar.js';
import { attachListReorder } from './behaviours/drag/card-drag.js';
import { attachRowDrag, setupRowDrag } from './behaviours/drag/row-drag.js';
import { returnHome, setupPosition } from './behaviours/panel/position.js';
import { setupContentBounds } from './behaviours/panel/bounds.js';
import { setupFocusTracking } from './behaviours/panel/focus.js';
import { setupHoverEmulation } from './behaviours/panel/hover.js';
import { animateShow, setupShowHide } from './behaviours/panel/show-hide.js';

// The first cards of the list shown get their editors at once; the rest
// when they come near the view or in idle time.
const EAGER_CARDS = 16;

function wire() {
  setCardHooks({
    editorExits,
    cardBuilt: (card) => {
      attachTitleKeys(card);
      attachCardInteractions(card);
    },
    editorBuilt: attachRowDrag,
  });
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
}

async function start() {
  restoreCurrentList();
  localizeKeyHints(document);
  wire();
  host.onOpenSettings(() => showSettings(true));
  setupShowHide();
  host.onQuitRequested(async () => {
    await flushSaves();
    await host.quit();
  });
  try {
    applySettings(await host.getSettings());
    let eager = 0;
    for (const stored of await host.listNotes()) {
      const shownFirst = (stored.list === 'someday' ? 'someday' : 'today') === getCurrentList() && eager < EAGER_CARDS;
      if (shownFirst) eager++;
      buildCard(stored, { lazy: !shownFirst });
    }
  } catch (error) {
    console.error('start failed', error);
    return;
  }
  const waiting = allCards().filter((card) => !card.liveEditor);
  waiting.sort((a, b) => (a.list === getCurrentList() ? 0 : 1) - (b.list === getCurrentList() ? 0 : 1));
  setTimeout(() => buildRemainingEditors(waiting), 0);
  refreshBoard();
  placeTabIndicator(false);
  animateShow();
  document.body.dataset.board = 'ready';
  performance.mark('board-ready');
}

start();
