// The page's only way to the host. Inside the host every method runs a named
// command over the bridge; in a plain browser it falls back to localStorage
// or a harmless default, so the board works on its own.

export const inHost = Boolean(globalThis.window?.webkit?.messageHandlers?.driftpocket);

const DEFAULT_SHORTCUT = 'Alt+Cmd+KeyN';

// The bridge module is evaluated on first use, and never in browser mode.
let bridge;
function loadBridge() {
  bridge ??= import('./host-bridge.js');
  return bridge;
}

async function command(name, args = {}) {
  const { invoke } = await loadBridge();
  return invoke(name, args);
}

async function listen(event, callback) {
  const { subscribe } = await loadBridge();
  subscribe(event, callback);
}

const onEvent = (event) => (callback) => (inHost ? listen(event, callback) : Promise.resolve());
const onPayload = (event) => (callback) =>
  inHost ? listen(event, ({ payload }) => callback(payload)) : Promise.resolve();

// Browser fallback storage.
function readNotes() {
  const notes = JSON.parse(localStorage.getItem('notes') ?? '[]');
  if (!Array.isArray(notes)) throw new Error('stored notes are not a list');
  return notes.map((note) => ({ ...note, list: note.list ?? 'today' }));
}

function writeNotes(notes) {
  localStorage.setItem('notes', JSON.stringify(notes));
}

function storedTheme() {
  try {
    const theme = localStorage.getItem('theme');
    return theme === 'light' || theme === 'dark' ? theme : 'system';
  } catch {
    return 'system';
  }
}

function quietly(action) {
  try {
    action();
  } catch {
    // Storage may be unavailable; the theme then simply is not kept.
  }
}

const settings = (shortcut, theme) => ({ shortcut, theme, offsetX: 0 });

export const host = {
  async listNotes() {
    return inHost ? command('list_notes') : readNotes();
  },
  // `base`: the stamp of the card's text as the page last had it (cards/text-stamp.js).
  async saveNote(id, list, content, base) {
    if (inHost) return command('save_note', { id, list, content, base });
    const notes = readNotes();
    const updated = Date.now();
    const stored = notes.find((note) => note.id === id);
    if (stored) Object.assign(stored, { list, content, updated });
    else notes.unshift({ id, list, content, updated });
    writeNotes(notes);
    return updated;
  },
  async deleteNote(id, base) {
    if (inHost) return command('delete_note', { id, base });
    writeNotes(readNotes().filter((note) => note.id !== id));
    return null;
  },
  async moveNote(id, list) {
    if (inHost) return command('move_note', { id, list });
    const notes = readNotes();
    const moved = notes.find((note) => note.id === id);
    if (moved) writeNotes([{ ...moved, list }, ...notes.filter((note) => note !== moved)]);
    return null;
  },
  async setOrder(list, ids) {
    if (inHost) return command('set_order', { list, ids });
    const notes = readNotes();
    const byId = new Map(notes.map((note) => [note.id, note]));
    const named = ids.map((id) => byId.get(id)).filter(Boolean);
    writeNotes([...named, ...notes.filter((note) => note.list !== list)]);
    return null;
  },
  async setCursor(cursor) {
    if (inHost) return command('set_cursor', { cursor });
  },
  // Has a screen reader say the text; answers whether the host could.
  async announce(text) {
    return inHost ? command('announce', { text }) : false;
  },
  async showBarMenu() {
    if (!inHost) return false;
    await command('show_bar_menu');
    return true;
  },
  async getSettings() {
    return inHost ? command('get_settings') : settings(DEFAULT_SHORTCUT, storedTheme());
  },
  async setShortcut(shortcut) {
    return inHost ? command('set_shortcut', { shortcut }) : settings(shortcut, storedTheme());
  },
  async setOpenTasks(count) {
    if (inHost) return command('set_open_tasks', { count });
  },
  async resetSettings() {
    if (inHost) return command('reset_settings');
    quietly(() => localStorage.removeItem('theme'));
    return settings(DEFAULT_SHORTCUT, 'system');
  },
  async setTheme(theme) {
    if (inHost) return command('set_theme', { theme });
    quietly(() => localStorage.setItem('theme', theme));
    return settings(DEFAULT_SHORTCUT, theme);
  },
  // The page's zoom setting (1: as written); answers the settings record.
  async setZoom(zoom) {
    return inHost ? command('set_zoom', { zoom }) : { ...settings(DEFAULT_SHORTCUT, storedTheme()), zoom };
  },
  async movePanel(offset, done) {
    return inHost ? command('move_panel', { offset, done }) : 0;
  },
  async suspendShortcut(suspend) {
    if (inHost) return command('suspend_shortcut', { suspend });
  },
  async hidePanel() {
    if (inHost) return command('hide_panel');
  },
  async finishHide() {
    if (inHost) return command('finish_hide');
  },
  async setContentBounds(top, left, right, bottom) {
    if (inHost) return command('set_content_bounds', { top, left, right, bottom });
  },
  onNativeHover: onPayload('native-hover'),
  async openUrl(url) {
    if (inHost) return command('open_url', { url });
    window.open(url, '_blank', 'noopener');
  },
  async openNotesFolder() {
    if (inHost) return command('open_notes_folder');
  },
  // Opens a card's file with the system's default application.
  async openNoteFile(id) {
    if (inHost) return command('open_note_file', { id });
  },
  async quit() {
    if (inHost) return command('quit');
  },
  // Asks the user whether to quit although a card could not be saved;
  // answers true for quitting anyway.
  async confirmQuit(error) {
    return inHost ? command('confirm_quit', { error }) : true;
  },
  async getAutostart() {
    return inHost ? command('autostart_is_enabled') : false;
  },
  async setAutostart(enabled) {
    if (inHost) return command(enabled ? 'autostart_enable' : 'autostart_disable');
  },
  onFocusChanged: onPayload('window-focus'),
  async panelMargins() {
    return inHost ? command('panel_margins') : [32, 8];
  },
  onPanelMargins: onPayload('panel-margins'),
  onPanelShown: onEvent('panel-shown'),
  onPanelHiding: onEvent('panel-hiding'),
  onPanelHidden: onEvent('panel-hidden'),
  onQuitRequested: onEvent('quit-requested'),
  onNotesChanged: onEvent('notes-changed'),
  async showLinkMenu() {
    if (!inHost) return false;
    await command('show_link_menu');
    return true;
  },
  onLinkMenu: onPayload('link-menu'),
  async copyText(text) {
    if (inHost) return command('copy_text', { text });
    await navigator.clipboard.writeText(text);
  },
  onOpenSettings: onEvent('open-settings'),
  // Whether the user has a screen reader running (never, in a browser), and
  // its changes.
  async screenReaderRunning() {
    return inHost ? command('screen_reader_running') : false;
  },
  onScreenReader: onPayload('screen-reader'),
  // A card the host added from outside the page (the command line); payload: the stored card.
  onNoteAdded: onPayload('note-added'),
};
