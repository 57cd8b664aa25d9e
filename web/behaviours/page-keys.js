// The page-wide keys, caught before anything else on the page; while the
// settings view records a shortcut, every key goes to the recorder.
import { host } from '../host.js';
import { commandKey } from '../keys.js';
import { flushSaves } from '../cards/saving.js';
import { dom } from '../views/page.js';
import { isSearchOpen } from '../views/search.js';
import { closeSearch, createCard, isSettingsOpen, openSearch, selectList, showSettings } from '../views/board.js';
import { isRecordingShortcut, recordShortcutKey } from '../views/settings-view.js';
import { closePalettes } from './interactions.js';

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
  if (event.repeat && (key === 'Escape' || (command && REPEAT_GUARDED.has(key)))) {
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
  } else if (command && (key === '1' || key === '2')) {
    consume();
    selectList(key === '1' ? 'today' : 'someday');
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
