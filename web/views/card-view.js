// A card on screen: its elements, its title field and its editor. Editors
// are the costly part of a card, so a card's editor is built when the card
// comes near the view, when anything asks for `card.editor`, or in idle time
// after start-up; until then the body shows its text as written.
import { cardColors, isCardColor } from '../card-format.js';
import { INPUT_ATTRIBUTES, createCardEditor, isDocumentValid } from '../editor/card-editor.js';
import { icons } from '../icons.js';
import { cardRecord, isRegistered, register } from '../cards/records.js';
import { cardChanged, saveCard } from '../cards/saving.js';
import { scheduleOpenTaskCount } from '../cards/open-tasks.js';
import { cardOfElement, dom, listContainer } from './page.js';
import { caretAtEnd } from './card-focus.js';

const IDLE_SLICE_MS = 8;

// Given at start-up by the behaviours: the editor's exit callbacks
// (`onExitTop`, `onExitBottom`), what to attach to a new card, and what to
// attach once its editor exists.
let hooks = { editorExits: () => ({}), cardBuilt: () => {}, editorBuilt: () => {} };

export function setCardHooks(given) {
  hooks = { ...hooks, ...given };
}

// ---- Elements ---------------------------------------------------------------

function element(tag, className, attributes = {}) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  return node;
}

const swatch = (name, label) => element('button', 'swatch', { type: 'button', 'data-swatch': name, 'aria-label': label });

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
  article.append(head, element('div', 'note-body'));
  return { article, title };
}

// ---- Titles -------------------------------------------------------------------

const LINE_BREAKS = /[\r\n\u2028\u2029]+/g;

// A title is one line: pasted or typed line breaks become single spaces.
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

function attachTitleEditing(card) {
  const { title } = card;
  const head = title.parentElement;
  title.addEventListener('input', () => {
    head.classList.remove('selected');
    normalizeTitle(title);
    cardChanged(card);
  });
  title.addEventListener('dragstart', (event) => event.preventDefault());
  title.addEventListener('mousedown', () => head.classList.remove('selected'));
  title.addEventListener('blur', () => {
    head.classList.remove('selected');
    saveCard(card);
  });
}

// ---- Editors ------------------------------------------------------------------

function editorCallbacks(card) {
  return {
    onChange: () => cardChanged(card),
    onBlur: () => saveCard(card),
    ...hooks.editorExits(card),
  };
}

// A task card whose document the task editor refuses opens as a note.
function createEditor(card, body) {
  const mount = card.el.querySelector('.note-body');
  if (card.kind === 'tasks') {
    let editor = null;
    try {
      editor = createCardEditor(mount, 'tasks', body, editorCallbacks(card));
      if (isDocumentValid(editor)) return editor;
    } catch (error) {
      console.warn('task card opens as a note', error);
    }
    editor?.destroy();
    mount.replaceChildren();
    card.kind = 'note';
    card.el.className = 'card note note';
    if (isCardColor(card.meta.color)) card.el.dataset.color = card.meta.color;
    if (card.meta.collapsed === 'true') card.el.classList.add('collapsed');
  }
  return createCardEditor(mount, 'note', body, editorCallbacks(card));
}

let nearView = null;

function buildEditor(card) {
  if (card.liveEditor) return card.liveEditor;
  nearView?.unobserve(card.el);
  card.el.querySelector('.note-body').replaceChildren();
  card.liveEditor = createEditor(card, card.pendingBody);
  card.pendingBody = undefined;
  hooks.editorBuilt(card);
  if (card.kind === 'tasks') scheduleOpenTaskCount();
  return card.liveEditor;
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

// Builds the editors still missing, a few milliseconds at a time.
export function buildRemainingEditors(queue) {
  const started = performance.now();
  while (queue.length && performance.now() - started < IDLE_SLICE_MS) {
    const card = queue.shift();
    if (isRegistered(card)) buildEditor(card);
  }
  if (queue.length) setTimeout(() => buildRemainingEditors(queue), 0);
}

// ---- Cards ----------------------------------------------------------------------

// Builds a stored card's record and elements, registers it and returns it.
// `lazy`: the editor waits until the card comes near the view.
export function buildCard(stored, { prepend = false, saved = true, kind, lazy = false } = {}) {
  const card = cardRecord(stored, { saved, kind });
  const { article, title } = cardElements(card.id, card.kind, card.meta, card.title);
  const container = listContainer(card.list);
  if (prepend) container.prepend(article);
  else container.append(article);
  card.el = article;
  card.title = title;
  Object.defineProperty(card, 'editor', { enumerable: true, get: () => buildEditor(card) });
  if (lazy) {
    const preview = element('div', 'pending-body');
    preview.textContent = card.pendingBody;
    article.querySelector('.note-body').append(preview);
    watchNearView(card);
  } else buildEditor(card);
  attachTitleEditing(card);
  hooks.cardBuilt(card);
  register(card);
  return card;
}

// The warning line under the head of a card that could not be saved.
export function showSaveState(card) {
  let line = card.el.querySelector(':scope > .save-error');
  if (card.saveError === null) {
    line?.remove();
    return;
  }
  if (!line) {
    line = element('p', 'save-error', { role: 'status' });
    card.el.querySelector('.card-head').after(line);
  }
  line.textContent = `Not saved: ${card.saveError}`;
  line.title = line.textContent;
}

// Takes the card's elements and editor off the page.
export function dismantleCard(card) {
  nearView?.unobserve(card.el);
  card.liveEditor?.destroy();
  card.el.remove();
}
