// The bar's buttons, tabs, search field and context menu.
import { host } from '../host.js';
import { announce } from '../announce.js';
import { dom } from '../views/page.js';
import { followSearchField, isSearchOpen, searchQuery } from '../views/search.js';
import { closeSearch, createCard, openSearch, refreshBoard, selectList, showSettings } from '../views/board.js';

// Once typing pauses, a screen reader hears how many cards match; "No
// matches" the empty-state line says itself.
let matchesTimer = 0;
function announceMatches() {
  clearTimeout(matchesTimer);
  matchesTimer = setTimeout(() => {
    const shown = dom.cards.querySelectorAll('.list:not([hidden]) > article.card:not([hidden])').length;
    if (isSearchOpen() && searchQuery() && shown) announce(shown === 1 ? '1 card found' : `${shown} cards found`);
  }, 600);
}

export function attachBarHandlers() {
  dom.addNote.addEventListener('click', () => createCard('note'));
  dom.addTasks.addEventListener('click', () => createCard('tasks'));
  dom.searchButton.addEventListener('click', () => (isSearchOpen() ? closeSearch() : openSearch()));
  dom.back.addEventListener('click', () => showSettings(false));
  const tabs = [...dom.tabs.querySelectorAll('.tab')];
  for (const tab of tabs) {
    tab.addEventListener('click', () => selectList(tab.dataset.list));
  }
  // The arrow keys go from tab to tab and show that tab's list.
  dom.tabs.addEventListener('keydown', (event) => {
    const at = tabs.indexOf(event.target);
    const to = { ArrowLeft: at - 1, ArrowRight: at + 1, Home: 0, End: tabs.length - 1 }[event.key];
    if (at < 0 || to === undefined || event.ctrlKey || event.metaKey || event.altKey) return;
    event.preventDefault();
    const tab = tabs[(to + tabs.length) % tabs.length];
    selectList(tab.dataset.list);
    tab.focus();
  });
  followSearchField(() => {
    refreshBoard();
    announceMatches();
  });
  dom.bar.addEventListener('contextmenu', async (event) => {
    event.preventDefault();
    let shown;
    try {
      shown = await host.showBarMenu();
    } catch (error) {
      console.error('menu failed', error);
      return;
    }
    if (!shown) showSettings(true);
  });
}
