// The board: which of its three views shows (a list, search or settings),
// the list shown and its tab, and everything visible that follows from the
// cards and that state. Creating and removing cards on screen happens here too.
import { easing, reducedMotion, replay } from '../motion.js';
import { keyHint } from '../keys.js';
import { LISTS, allCards, cardById, newCardId } from '../cards/records.js';
import { forgetCard, moveCard, saveCard } from '../cards/saving.js';
import { scheduleOpenTaskCount } from '../cards/open-tasks.js';
import { dom, listContainer } from './page.js';
import { focusBoard, focusTitle, parkFocus } from './card-focus.js';
import { cardMatches, isSearchOpen, searchQuery, showSearchField } from './search.js';
import { buildCard, dismantleCard } from './card-view.js';
import { lookAroundSoon } from './card-body.js';
import { refreshConflictNotes } from './conflict-note.js';
import { folderProblemShown } from './folder-problem.js';

const SPRING_EASING = 'cubic-bezier(0.2, 0.9, 0.3, 1.08)';
export const LIST_NAMES = { today: 'Today', someday: 'Someday' };

let currentList = 'today';
// Told whenever the settings view opens or closes (given by the settings view).
let settingsToggled = () => {};

export const getCurrentList = () => currentList;
export const isSettingsOpen = () => !dom.settings.hidden;

// The list shown at start-up: the one shown last time.
export function restoreCurrentList() {
  try {
    currentList = localStorage.getItem('tab') === 'someday' ? 'someday' : 'today';
  } catch {
    currentList = 'today';
  }
}

export function onSettingsToggled(callback) {
  settingsToggled = callback;
}

// ---- Animation helpers ----------------------------------------------------------

const SLIDE = [{ transform: 'translateX(44px) scale(0.96)' }, { transform: 'translateX(0) scale(1)' }];
const FADE_UP = [{ opacity: 0.15 }, { opacity: 1 }];

export function slideIn(elements) {
  if (reducedMotion()) return;
  elements.slice(0, 10).forEach((node, index) => {
    const delay = 70 * index;
    replay(node, SLIDE, { duration: 500, delay, easing: SPRING_EASING, fill: 'backwards' });
    replay(node, FADE_UP, { duration: 320, delay, easing: easing.standard, fill: 'backwards' });
  });
}

export function visibleBoardElements() {
  const candidates = [
    ...LISTS.flatMap((list) => [...listContainer(list).children]),
    dom.empty,
    dom.settings,
  ];
  return candidates.filter((node) => !node.hidden && !node.parentElement?.hidden);
}

export function placeTabIndicator(animate) {
  const tab = dom.tabs.querySelector(`.tab[data-list="${currentList}"]`);
  if (!tab || !dom.tabs.offsetWidth) return;
  const indicator = dom.indicator;
  indicator.classList.toggle('moving', Boolean(animate) && !reducedMotion());
  indicator.style.left = `${tab.getBoundingClientRect().left - dom.tabs.getBoundingClientRect().left}px`;
  indicator.style.width = `${tab.offsetWidth}px`;
}

// ---- The three views --------------------------------------------------------------

// Where the focus was when the settings view opened, to go back to.
let focusBeforeSettings = null;

export function showSettings(open) {
  settingsToggled(open);
  const changed = dom.settings.hidden === open;
  if (open && isSearchOpen()) closeSearch();
  if (changed && open) focusBeforeSettings = document.activeElement;
  dom.settings.hidden = !open;
  dom.back.hidden = !open;
  dom.title.classList.toggle('visually-hidden', !open);
  dom.tabs.hidden = open || isSearchOpen();
  dom.actions.hidden = open;
  refreshBoard();
  if (!changed) return;
  slideIn(visibleBoardElements());
  focusWithSettings(open);
}

// The focus goes into the view with it, and back where it was (or to the
// board) when it closes and takes the focused control away.
function focusWithSettings(open) {
  const active = document.activeElement;
  if (open) {
    dom.settings.querySelector('button')?.focus({ preventScroll: true });
    return;
  }
  if (active && active !== document.body && !dom.settings.contains(active)) return;
  const before = focusBeforeSettings;
  focusBeforeSettings = null;
  if (before?.isConnected && before.getClientRects().length) before.focus({ preventScroll: true });
  else focusBoard();
}

export function openSearch() {
  showSettings(false);
  showSearchField(true);
  dom.search.focus();
  dom.search.select();
  refreshBoard();
}

export function closeSearch() {
  showSearchField(false);
  refreshBoard();
  placeTabIndicator(false);
}

export function selectList(list) {
  if (isSearchOpen()) closeSearch();
  showSettings(false);
  parkFocus();
  const step = LISTS.indexOf(list) - LISTS.indexOf(currentList);
  currentList = list;
  try {
    localStorage.setItem('tab', list);
  } catch {
    // The tab simply is not remembered.
  }
  refreshBoard();
  placeTabIndicator(true);
  dom.app.scrollTop = 0;
  if (step) slideIn([...listContainer(list).children]);
}

// A card the host wrote itself (a note added from the command line): it
// joins the top of its list as stored.
export function showAddedCard(stored) {
  if (!stored?.id || cardById(stored.id)) return;
  buildCard(stored, { prepend: true });
  refreshBoard();
}

export function refreshBoard() {
  scheduleOpenTaskCount();
  const searching = isSearchOpen();
  const settingsOpen = isSettingsOpen();
  const query = searchQuery();
  document.body.classList.toggle('searching', searching);
  const visibleIn = new Map(LISTS.map((list) => [list, 0]));
  for (const card of allCards()) {
    card.el.hidden = searching && query !== '' && !cardMatches(card, query);
    if (!card.el.hidden) visibleIn.set(card.list, visibleIn.get(card.list) + 1);
  }
  for (const list of LISTS) {
    const container = listContainer(list);
    if (settingsOpen) container.hidden = true;
    else if (searching) container.hidden = visibleIn.get(list) === 0;
    else container.hidden = list !== currentList;
  }
  for (const tab of dom.tabs.querySelectorAll('.tab')) {
    const active = tab.dataset.list === currentList;
    tab.classList.toggle('active', active);
    tab.setAttribute('aria-selected', String(active));
    tab.tabIndex = active ? 0 : -1;
  }
  // The page's one heading names the view (shown in the bar only for
  // settings), and so does the board when it holds the focus.
  const view = settingsOpen ? 'Settings' : searching ? 'Search' : LIST_NAMES[currentList];
  for (const name of [dom.title, dom.viewName]) if (name.textContent !== view) name.textContent = view;
  for (const button of [dom.addNote, dom.addTasks]) {
    button.disabled = searching;
    if (searching) button.removeAttribute('title');
    else button.title = button.dataset.tip;
  }
  dom.searchButton.title = searching ? 'Close search (Esc)' : keyHint('Search (⌘K)');
  dom.searchButton.setAttribute('aria-label', searching ? 'Close search' : 'Search');
  let text;
  if (searching) text = query ? 'No matches' : '';
  else text = currentList === 'today' ? 'Nothing for today yet.' : 'Nothing for someday yet.';
  dom.empty.textContent = text;
  const anyVisible = LISTS.some((list) => !listContainer(list).hidden && visibleIn.get(list) > 0);
  dom.empty.hidden = settingsOpen || anyVisible || !text || folderProblemShown();
  refreshConflictNotes();
  lookAroundSoon();
}

// ---- Cards on the board -------------------------------------------------------------

// A new note (`note`) or list (`tasks`) at the top of the current list, sent
// to the host at once.
export function createCard(kind) {
  if (isSearchOpen()) closeSearch();
  showSettings(false);
  const card = buildCard(
    { id: newCardId(), list: currentList, content: '', updated: Date.now() },
    { prepend: true, saved: false, kind },
  );
  card.dirty = true;
  saveCard(card);
  refreshBoard();
  dom.app.scrollTop = 0;
  focusTitle(card);
  return card;
}

// Brings a card into view in its list and puts the caret in its title.
export function showCard(card) {
  if (isSearchOpen()) closeSearch();
  showSettings(false);
  if (card.list !== currentList) selectList(card.list);
  card.el.scrollIntoView({ block: 'nearest' });
  focusTitle(card);
}

export function removeCard(card) {
  if (!forgetCard(card)) return;
  dismantleCard(card);
  refreshBoard();
}

export function moveCardToList(card, list) {
  return moveCard(card, list, () => {
    listContainer(list).prepend(card.el);
    refreshBoard();
  });
}
