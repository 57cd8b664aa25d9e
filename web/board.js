// The board: the page skeleton, the card records and the two lists, saving,
// search, the open-task count, keyboard movement between cards and the
// page-wide keys. Other page modules build on the hooks exported here.
import { host } from './host.js';
import {
  EMPTY_TASK_MARKER,
  cardColors,
  detectKind,
  isCardColor,
  markEmptyTasks,
  parseCard,
  serializeCard,
} from './card-format.js';
import { INPUT_ATTRIBUTES, createCardEditor, focusEditor, isDocumentValid } from './editor/card-editor.js';
import { commandKey, keyHint, localizeKeyHints } from './keys.js';
import { icons } from './icons.js';
import { easing, reducedMotion, replay } from './motion.js';
import { attachCardInteractions, closePalettes, setupLinkMenu, toggleCollapsed } from './interactions.js';
import {
  applySettings,
  isRecordingShortcut,
  recordShortcutKey,
  setupSettingsView,
  showSettings,
} from './settings-view.js';
import { animateHide, animateShow, panelHidden, setupPanel } from './panel.js';
import { attachListReorder, attachRowDrag, setShowTab } from './drag.js';

export const LISTS = ['today', 'someday'];
const AUTOSAVE_MS = 400;
const OPEN_TASKS_MS = 150;
const SPRING_EASING = 'cubic-bezier(0.2, 0.9, 0.3, 1.08)';

const byId = (id) => document.getElementById(id);
export const dom = {
  get bar() { return byId('bar'); },
  get back() { return byId('back'); },
  get title() { return byId('title'); },
  get tabs() { return byId('tabs'); },
  get indicator() { return byId('tab-indicator'); },
  get search() { return byId('search'); },
  get actions() { return byId('actions'); },
  get searchButton() { return byId('search-btn'); },
  get addNote() { return byId('add-note'); },
  get addTasks() { return byId('add-tasks'); },
  get app() { return byId('app'); },
  get cards() { return byId('cards'); },
  get empty() { return byId('empty'); },
  get settings() { return byId('settings'); },
};

export const listContainer = (list) => byId(`list-${list}`);

// The card registry, in insertion order.
export const cards = new Map();

let currentList = 'today';
let searchQuery = '';
let lastOpenTasks = -1;
let openTasksTimer = null;

export const getCurrentList = () => currentList;
export const isSearchOpen = () => !dom.search.hidden;
export const isSettingsOpen = () => !dom.settings.hidden;

export function cardOfElement(element) {
  const article = element?.closest?.('article.card[data-id]');
  const card = article && cards.get(article.dataset.id);
  return card?.el === article ? card : null;
}

function newId() {
  if (crypto.randomUUID) return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = [...bytes].map((byte) => byte.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

function readStoredList() {
  try {
    return localStorage.getItem('tab') === 'someday' ? 'someday' : 'today';
  } catch {
    return 'today';
  }
}

// ---- Card elements ----------------------------------------------------------

function element(tag, className, attributes = {}) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  return node;
}

function swatch(name, label) {
  const button = element('button', 'swatch', { type: 'button', 'data-swatch': name, 'aria-label': label });
  return button;
}

function cardElements(id, kind, meta, titleText) {
  const article = element('article', `card note ${kind}`, { 'data-id': id });
  if (isCardColor(meta.color)) article.dataset.color = meta.color;
  if (meta.collapsed === 'true') article.classList.add('collapsed');
  const head = element('div', 'card-head');
  const grip = element('span', 'card-grip', { 'aria-hidden': 'true' });
  grip.innerHTML = icons.grip;
  const title = element('div', 'card-title', {
    contenteditable: 'plaintext-only',
    ...INPUT_ATTRIBUTES,
    'data-placeholder': 'Title',
  });
  title.textContent = titleText;
  const dot = element('button', 'color-dot', { type: 'button', 'aria-label': 'Card color' });
  dot.innerHTML = icons.cross;
  const palette = element('div', 'palette');
  palette.hidden = true;
  palette.append(
    swatch('', 'Default'),
    ...cardColors.map(({ name }) => swatch(name, name[0].toUpperCase() + name.slice(1))),
  );
  head.append(grip, title, dot, palette);
  const body = element('div', 'note-body');
  article.append(head, body);
  return { article, title, body };
}

// ---- Building cards -----------------------------------------------------------

function editorCallbacks(card) {
  return {
    onChange: () => cardChanged(card),
    onBlur: () => saveCard(card),
    onExitTop: (key) => {
      if (key === 'Backspace' && isEmptyCard(card)) deleteEmptyCard(card);
      else focusTitle(card);
    },
    onExitBottom: () => {
      const next = neighbourCard(card, 1);
      if (!next) return false;
      focusTitle(next);
      return true;
    },
  };
}

function createEditor(card, body) {
  if (card.kind === 'tasks') {
    let editor = null;
    try {
      editor = createCardEditor(card.el.querySelector('.note-body'), 'tasks', body, editorCallbacks(card));
      if (isDocumentValid(editor)) return editor;
    } catch (error) {
      console.warn('task card opens as a note', error);
    }
    editor?.destroy();
    card.el.querySelector('.note-body').replaceChildren();
    card.kind = 'note';
    card.el.className = 'card note note';
    if (isCardColor(card.meta.color)) card.el.dataset.color = card.meta.color;
    if (card.meta.collapsed === 'true') card.el.classList.add('collapsed');
  }
  return createCardEditor(card.el.querySelector('.note-body'), 'note', body, editorCallbacks(card));
}

// Editors are the costly part of a card. A card's editor is built when the
// card comes near the view, when anything asks for `card.editor`, or in idle
// time after start-up; until then the body shows its text as written.
const editors = new WeakMap();
const EAGER_CARDS = 16;
const IDLE_SLICE_MS = 8;
let nearView = null;

export const editorIfBuilt = (card) => editors.get(card) ?? null;

function buildEditor(card) {
  if (editors.has(card)) return editors.get(card);
  nearView?.unobserve(card.el);
  card.el.querySelector('.note-body').replaceChildren();
  const editor = createEditor(card, card.pendingBody);
  editors.set(card, editor);
  card.pendingBody = undefined;
  // Row dragging works on the editor, so it comes with it.
  attachRowDrag(card);
  if (card.kind === 'tasks') scheduleOpenTaskCount();
  return editor;
}

function watchNearView(card) {
  nearView ??= new IntersectionObserver(
    (entries) => {
      for (const entry of entries) {
        if (!entry.isIntersecting) continue;
        const near = cardOfElement(entry.target);
        if (near) buildEditor(near);
      }
    },
    { root: dom.app, rootMargin: '1200px 0px' },
  );
  nearView.observe(card.el);
}

function buildRemainingEditors(queue) {
  const started = performance.now();
  while (queue.length && performance.now() - started < IDLE_SLICE_MS) {
    const card = queue.shift();
    if (cards.get(card.id) === card) buildEditor(card);
  }
  if (queue.length) setTimeout(() => buildRemainingEditors(queue), 0);
}

export function buildCard(stored, { prepend = false, saved = true, kind, lazy = false } = {}) {
  const { meta, front, title, body } = parseCard(stored.content ?? '');
  const cardKind = kind ?? detectKind(body);
  const list = stored.list === 'someday' ? 'someday' : 'today';
  const { article, title: titleElement } = cardElements(stored.id, cardKind, meta, title);
  const container = listContainer(list);
  if (prepend) container.prepend(article);
  else container.append(article);
  const card = {
    id: stored.id,
    kind: cardKind,
    meta,
    front,
    list,
    el: article,
    title: titleElement,
    saved,
    dirty: false,
    timer: null,
    // The body as stored, while the editor is not built yet.
    pendingBody: body,
  };
  Object.defineProperty(card, 'editor', { enumerable: true, get: () => buildEditor(card) });
  if (lazy) {
    const preview = element('div', 'pending-body');
    preview.textContent = body;
    article.querySelector('.note-body').append(preview);
    watchNearView(card);
  } else buildEditor(card);
  attachTitleHandlers(card);
  attachCardInteractions(card);
  cards.set(card.id, card);
  return card;
}

// ---- Saving -----------------------------------------------------------------

export function cardChanged(card) {
  scheduleOpenTaskCount();
  card.dirty = true;
  clearTimeout(card.timer);
  card.timer = setTimeout(() => saveCard(card), AUTOSAVE_MS);
}

export async function saveCard(card) {
  clearTimeout(card.timer);
  card.timer = null;
  if (!card.dirty || cards.get(card.id) !== card) return;
  card.dirty = false;
  card.saved = true;
  try {
    await host.saveNote(card.id, card.list, serializeCard(card));
  } catch (error) {
    card.dirty = true;
    console.error('save failed', error);
  }
}

export function flushSaves() {
  return Promise.all([...cards.values()].map(saveCard));
}

export function removeCard(card) {
  if (cards.get(card.id) !== card) return;
  cards.delete(card.id);
  clearTimeout(card.timer);
  nearView?.unobserve(card.el);
  editorIfBuilt(card)?.destroy();
  card.el.remove();
  if (card.saved) host.deleteNote(card.id).catch((error) => console.error('delete failed', error));
  refreshBoard();
}

export function createCard(kind) {
  if (isSearchOpen()) closeSearch();
  showSettings(false);
  const card = buildCard(
    { id: newId(), list: currentList, content: '', updated: Date.now() },
    { prepend: true, saved: false, kind },
  );
  card.dirty = true;
  saveCard(card);
  refreshBoard();
  dom.app.scrollTop = 0;
  focusTitle(card);
  return card;
}

function deleteEmptyCard(card) {
  const previous = neighbourCard(card, -1);
  const next = neighbourCard(card, 1);
  setTimeout(() => {
    removeCard(card);
    if (previous) focusCardEnd(previous);
    else if (next) focusTitle(next);
  }, 0);
}

export async function moveCardToList(card, list) {
  if (card.list === list) return;
  await saveCard(card);
  card.list = list;
  listContainer(list).prepend(card.el);
  refreshBoard();
  try {
    await host.moveNote(card.id, list);
  } catch (error) {
    console.error('move failed', error);
  }
}

// ---- Lists, search and the visible board -------------------------------------

export function placeTabIndicator(animate) {
  const tab = dom.tabs.querySelector(`.tab[data-list="${currentList}"]`);
  if (!tab || !dom.tabs.offsetWidth) return;
  const indicator = dom.indicator;
  indicator.classList.toggle('moving', Boolean(animate) && !reducedMotion());
  indicator.style.left = `${tab.getBoundingClientRect().left - dom.tabs.getBoundingClientRect().left}px`;
  indicator.style.width = `${tab.offsetWidth}px`;
}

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

export function openSearch() {
  showSettings(false);
  dom.search.hidden = false;
  dom.tabs.hidden = true;
  dom.search.focus();
  dom.search.select();
  refreshBoard();
}

export function closeSearch() {
  dom.search.hidden = true;
  dom.tabs.hidden = false;
  searchQuery = '';
  dom.search.value = '';
  refreshBoard();
  placeTabIndicator(false);
}

// The part of showing or hiding the settings view that belongs to the board.
export function openSettingsSection(open) {
  if (open && isSearchOpen()) closeSearch();
  dom.settings.hidden = !open;
  dom.back.hidden = !open;
  dom.title.hidden = !open;
  dom.tabs.hidden = open || isSearchOpen();
  dom.actions.hidden = open;
  refreshBoard();
}

function cardMatches(card, query) {
  const body = editorIfBuilt(card)?.getText() ?? card.pendingBody;
  return `${card.title.textContent} ${body}`.toLowerCase().includes(query);
}

export function refreshBoard() {
  scheduleOpenTaskCount();
  const searching = isSearchOpen();
  const settingsOpen = isSettingsOpen();
  const query = searchQuery.trim().toLowerCase();
  document.body.classList.toggle('searching', searching);
  const visibleIn = new Map(LISTS.map((list) => [list, 0]));
  for (const card of cards.values()) {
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
    tab.classList.toggle('active', tab.dataset.list === currentList);
  }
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
  dom.empty.hidden = settingsOpen || anyVisible || !text;
}

// ---- Open-task count -------------------------------------------------------------

export function countOpenTasks() {
  let count = 0;
  for (const card of cards.values()) {
    if (card.kind !== 'tasks' || card.list !== 'today') continue;
    const editor = editorIfBuilt(card);
    if (!editor) {
      count += openTasksInMarkdown(card.pendingBody);
      continue;
    }
    editor.state.doc.descendants((node) => {
      if (node.type.name !== 'taskItem') return true;
      if (!node.attrs.checked && node.textContent.trim()) count++;
      return false;
    });
  }
  return count;
}

const OPEN_TASK_LINE = /^[-*+] \[ \] (.*)$/;

// The same count for a task card whose editor is not built yet.
function openTasksInMarkdown(body) {
  return markEmptyTasks(body)
    .split('\n')
    .filter((line) => {
      const text = OPEN_TASK_LINE.exec(line)?.[1].trim();
      return text && text !== EMPTY_TASK_MARKER;
    }).length;
}

export function scheduleOpenTaskCount() {
  clearTimeout(openTasksTimer);
  openTasksTimer = setTimeout(() => {
    const count = countOpenTasks();
    if (count === lastOpenTasks) return;
    lastOpenTasks = count;
    host.setOpenTasks(count).catch(() => {});
  }, OPEN_TASKS_MS);
}

// ---- Focus ------------------------------------------------------------------------

export function neighbourCard(card, step) {
  const laidOut = [...dom.cards.querySelectorAll('article.card')].filter(
    (node) => !node.hidden && !node.parentElement.hidden,
  );
  const index = laidOut.indexOf(card.el);
  if (index < 0) return null;
  return cardOfElement(laidOut[index + step]);
}

function caretAtEnd(node) {
  const range = document.createRange();
  range.selectNodeContents(node);
  range.collapse(false);
  const selection = getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
}

export function focusTitle(card) {
  card.title.focus();
  caretAtEnd(card.title);
}

export function focusCardEnd(card) {
  if (card.el.classList.contains('collapsed')) focusTitle(card);
  else focusEditor(card.editor, 'end');
}

export function isEmptyCard(card) {
  return !card.title.textContent.trim() && !card.editor.state.doc.textContent.trim();
}

export function parkFocus() {
  const active = document.activeElement;
  if (active && active !== document.body && (dom.app.contains(active) || active.isContentEditable)) {
    dom.app.focus({ preventScroll: true });
  }
  getSelection()?.removeAllRanges();
}

// ---- Titles -------------------------------------------------------------------------

const LINE_BREAKS = /[\r\n\u2028\u2029]+/g;

function normalizeTitle(title) {
  const text = title.innerText;
  if (LINE_BREAKS.test(text) || title.querySelector('br')) {
    LINE_BREAKS.lastIndex = 0;
    title.textContent = text.replace(/[\r\n\u2028\u2029]+$/, '').replace(LINE_BREAKS, ' ');
    caretAtEnd(title);
  }
  LINE_BREAKS.lastIndex = 0;
  if (!title.textContent) title.textContent = '';
}

const MODIFIER_KEYS = new Set(['Meta', 'Shift', 'Control', 'Alt']);

function titleKeyDown(card, event) {
  if (event.isComposing) return;
  const head = card.title.parentElement;
  const command = commandKey(event);
  const { key } = event;
  if (command && key.toLowerCase() === 'a') {
    event.preventDefault();
    const range = document.createRange();
    range.selectNodeContents(card.title);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    head.classList.toggle('selected', !card.title.textContent);
    return;
  }
  if (!MODIFIER_KEYS.has(key) && !command) head.classList.remove('selected');
  const collapsed = card.el.classList.contains('collapsed');
  const plainArrow = !event.shiftKey;
  if (key === 'ArrowDown' && plainArrow && collapsed) {
    event.preventDefault();
    const next = neighbourCard(card, 1);
    if (next) focusTitle(next);
  } else if (key === 'Enter' || (key === 'ArrowDown' && plainArrow)) {
    event.preventDefault();
    if (collapsed) {
      toggleCollapsed(card);
      cardChanged(card);
    }
    focusEditor(card.editor, 'start');
  } else if (key === 'Backspace' && !card.title.textContent) {
    event.preventDefault();
    if (isEmptyCard(card)) deleteEmptyCard(card);
  } else if ((key === 'ArrowUp' && !event.shiftKey && !command && !event.altKey) || (key === 'Tab' && event.shiftKey)) {
    const previous = neighbourCard(card, -1);
    if (previous) {
      event.preventDefault();
      focusCardEnd(previous);
    }
  }
}

function attachTitleHandlers(card) {
  const { title } = card;
  const head = title.parentElement;
  title.addEventListener('input', () => {
    head.classList.remove('selected');
    normalizeTitle(title);
    cardChanged(card);
  });
  title.addEventListener('keydown', (event) => titleKeyDown(card, event));
  title.addEventListener('dragstart', (event) => event.preventDefault());
  title.addEventListener('mousedown', () => head.classList.remove('selected'));
  title.addEventListener('blur', () => {
    head.classList.remove('selected');
    saveCard(card);
  });
}

// ---- Page-wide keys ---------------------------------------------------------------

const REPEAT_GUARDED = new Set(['n', 'l', 'k', '1', '2', ',']);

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
    if (isSearchOpen()) {
      closeSearch();
      dom.searchButton.focus();
    } else openSearch();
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
    else if (isSearchOpen()) {
      closeSearch();
      dom.searchButton.focus();
    } else {
      flushSaves();
      host.hidePanel();
    }
  }
}

// ---- Start-up ---------------------------------------------------------------------

// A card the host wrote itself: it joins the top of its list as stored.
function showAddedCard(stored) {
  if (!stored?.id || cards.has(stored.id)) return;
  buildCard(stored, { prepend: true });
  refreshBoard();
}

function attachBarHandlers() {
  dom.addNote.addEventListener('click', () => createCard('note'));
  dom.addTasks.addEventListener('click', () => createCard('tasks'));
  dom.searchButton.addEventListener('click', () => (isSearchOpen() ? closeSearch() : openSearch()));
  dom.back.addEventListener('click', () => showSettings(false));
  for (const tab of dom.tabs.querySelectorAll('.tab')) {
    tab.addEventListener('click', () => selectList(tab.dataset.list));
  }
  dom.search.addEventListener('input', () => {
    searchQuery = dom.search.value;
    refreshBoard();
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

export async function start() {
  currentList = readStoredList();
  localizeKeyHints(document);
  for (const list of LISTS) attachListReorder(listContainer(list), list);
  setShowTab((tab) => {
    if (!isSearchOpen()) selectList(tab.dataset.list);
  });
  setupSettingsView();
  attachBarHandlers();
  setupLinkMenu();
  window.addEventListener('keydown', pageKeyDown, true);
  window.addEventListener('pagehide', () => flushSaves());
  setupPanel();

  host.onOpenSettings(() => showSettings(true));
  host.onNoteAdded(showAddedCard);
  host.onPanelShown(animateShow);
  host.onPanelHiding(animateHide);
  host.onPanelHidden(panelHidden);
  host.onQuitRequested(async () => {
    await flushSaves();
    await host.quit();
  });
  try {
    applySettings(await host.getSettings());
    const storedCards = await host.listNotes();
    let eager = 0;
    for (const stored of storedCards) {
      const shownFirst = (stored.list === 'someday' ? 'someday' : 'today') === currentList && eager < EAGER_CARDS;
      if (shownFirst) eager++;
      buildCard(stored, { lazy: !shownFirst });
    }
  } catch (error) {
    console.error('start failed', error);
    return;
  }
  const waiting = [...cards.values()].filter((card) => !editorIfBuilt(card));
  waiting.sort((a, b) => (a.list === currentList ? 0 : 1) - (b.list === currentList ? 0 : 1));
  setTimeout(() => buildRemainingEditors(waiting), 0);
  refreshBoard();
  placeTabIndicator(false);
  animateShow();
  document.body.dataset.board = 'ready';
}
