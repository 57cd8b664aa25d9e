// The bar's buttons, tabs, search field and context menu.
import { host } from '../host.js';
import { dom } from '../views/page.js';
import { followSearchField, isSearchOpen } from '../views/search.js';
import { closeSearch, createCard, openSearch, refreshBoard, selectList, showSettings } from '../views/board.js';

export function attachBarHandlers() {
  dom.addNote.addEventListener('click', () => createCard('note'));
  dom.addTasks.addEventListener('click', () => createCard('tasks'));
  dom.searchButton.addEventListener('click', () => (isSearchOpen() ? closeSearch() : openSearch()));
  dom.back.addEventListener('click', () => showSettings(false));
  for (const tab of dom.tabs.querySelectorAll('.tab')) {
    tab.addEventListener('click', () => selectList(tab.dataset.list));
  }
  followSearchField(refreshBoard);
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
