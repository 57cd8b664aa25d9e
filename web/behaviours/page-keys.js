// The page-wide keys, caught before anything else on the page; while the
// settings view records a shortcut, every key goes to the recorder.
import { host, inHost } from '../host.js';
import { commandKey } from '../keys.js';
import { flushSaves } from '../cards/saving.js';
import { cardOfElement, dom } from '../views/page.js';
import { isSearchOpen } from '../views/search.js';
import { closeSearch, createCard, isSettingsOpen, openSearch, selectList, showSettings } from '../views/board.js';
import { isRecordingShortcut, recordShortcutKey } from '../views/settings-view.js';
import { closePalettes } from './interactions.js';
import { moveCardToOtherList } from './card-moves.js';
import { moveTaskToList } from './row-moves.js';
import { resetZoom, zoomBy } from './zoom.js';

// ⌘⇧1 and ⌘⇧2 move the card that holds the focus to Today or Someday, and
// with ⌥ the task row at the caret; by the key's place, since Shift changes
// what the digit keys type.
const MOVE_TO_LIST = { Digit1: 'today', Digit2: 'someday' };

// ⌘+ (also ⌘= and the keypad's +), ⌘- and ⌘0 zoom the page in the host; a
// browser keeps its own zoom.
const ZOOM_KEYS = { '+': 1, '=': 1, '-': -1, _: -1, 0: 0 };

const REPEAT_GUARDED = new Set(['n', 'l', 'k', '1', '2', ',']);

function closeSearchToButton() {
  closeSearch();
  dom.searchButton.focus();
}

function pageKeyDown(event) {
  if (event.isComposing) return;
  if (isRecordingShortcut()) {
    recordShortcutKey(event);
    return;
  }
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  const command = commandKey(event);
  const consume = () => {
    event.preventDefault();
    event.stopPropagation();
  };
  if (event.repeat && (key === 'Escape' || (command && (REPEAT_GUARDED.has(key) || MOVE_TO_LIST[event.code])))) {
    consume();
    return;
  }
  if (command && (key === 'n' || key === 'l') && !event.shiftKey) {
    consume();
    if (!isSearchOpen()) createCard(key === 'n' ? 'note' : 'tasks');
  } else if (command && key === 'k') {
    consume();
    if (isSearchOpen()) closeSearchToButton();
    else openSearch();
  } else if (command && event.shiftKey && MOVE_TO_LIST[event.code]) {
    consume();
    const card = cardOfElement(document.activeElement);
    const list = MOVE_TO_LIST[event.code];
    if (card && !(event.altKey && moveTaskToList(card, list))) moveCardToOtherList(card, list);
  } else if (command && (key === '1' || key === '2')) {
    consume();
    selectList(key === '1' ? 'today' : 'someday');
  } else if (command && inHost && key in ZOOM_KEYS && !event.altKey) {
    consume();
    if (ZOOM_KEYS[key]) zoomBy(ZOOM_KEYS[key]);
    else resetZoom();
  } else if (command && key === ',') {
    consume();
    showSettings(!isSettingsOpen());
  } else if (key === 'Escape') {
    consume();
    if (closePalettes()) return;
    if (isSettingsOpen()) showSettings(false);
    else if (isSearchOpen()) closeSearchToButton();
    else {
      flushSaves();
      host.hidePanel();
    }
  }
}

export function attachPageKeys() {
  window.addEventListener('keydown', pageKeyDown, true);
}
