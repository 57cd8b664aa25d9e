// A card on screen: its elements and its title field. Its body, an editor
// or the same content drawn without one, is card-body.js's.
import { cardColors, isCardColor } from '../card-format.js';
import { announce } from '../announce.js';
import { keyHint } from '../keys.js';
import { INPUT_ATTRIBUTES } from '../editor/card-editor.js';
import { cardRecord, register } from '../cards/records.js';
import { cardChanged, saveCard } from '../cards/saving.js';
import { listContainer } from './page.js';
import { caretAtEnd } from './card-focus.js';
import { buildEditor, setEditorHooks, showPendingBody, unwatchBody, watchBody } from './card-body.js';
import { settleConflict, showConflictNote } from './conflict-note.js';

// Given at start-up by the behaviours: what to attach to a card once it is
// drawn, after its title editing; the editor's exit callbacks (`onExitTop`,
// `onExitBottom`) and what to attach once its editor exists go on to the
// card bodies.
export function setCardHooks({ cardDrawn = () => {}, ...editorHooks }) {
  setEditorHooks({
    ...editorHooks,
    cardDrawn: (card) => {
      attachTitleEditing(card);
      cardDrawn(card);
    },
  });
}

// ---- Elements ---------------------------------------------------------------

function element(tag, className, attributes = {}) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  return node;
}

const swatch = (name, label) =>
  element('button', 'swatch', { type: 'button', role: 'menuitemradio', tabindex: '-1', 'data-swatch': name, 'aria-label': label });

const colorName = (name) => (name ? name[0].toUpperCase() + name.slice(1) : 'Default');
const colorLabel = (name) => `Card color: ${colorName(name)}`;

// The grip's tooltip: what the pointer and the keys do with it.
const GRIP_TIP = 'Fold or unfold (⌘↑ ⌘↓ in the title); drag to reorder (⌘⇧↑ ⌘⇧↓) or onto the other list (⌘⇧1 ⌘⇧2)';

// Every card's elements are cloned from one made the first time: built one
// element and attribute at a time, a board of a thousand cards took about
// 0.1 s longer to start.
let cardPrototype = null;

function newCardElements() {
  if (!cardPrototype) {
    cardPrototype = element('article', 'card note');
    const head = element('div', 'card-head');
    head.append(
      element('span', 'card-grip', { role: 'button', 'aria-label': 'Card body', 'aria-expanded': 'true', title: keyHint(GRIP_TIP) }),
      element('div', 'card-title', {
        contenteditable: 'plaintext-only', role: 'textbox', 'aria-label': 'Title', 'aria-multiline': 'false',
        ...INPUT_ATTRIBUTES, 'data-placeholder': 'Title',
      }),
      // No aria-haspopup: WebKit would read the button as a combo box.
      element('button', 'color-dot', { type: 'button', 'aria-expanded': 'false', 'aria-label': colorLabel('') }),
    );
    cardPrototype.append(head, element('div', 'note-body'));
  }
  return cardPrototype.cloneNode(true);
}

function cardElements(id, kind, meta, titleText) {
  const article = newCardElements();
  article.className = `card note ${kind}`;
  article.dataset.id = id;
  if (isCardColor(meta.color)) {
    article.dataset.color = meta.color;
    showColorName(article);
  }
  if (meta.collapsed === 'true') {
    article.classList.add('collapsed');
    article.querySelector('.card-grip').setAttribute('aria-expanded', 'false');
  }
  const title = article.querySelector('.card-title');
  title.textContent = titleText;
  nameCard(article, titleText);
  return { article, title };
}

// A card reads as a group named by its title.
function nameCard(article, titleText) {
  const name = titleText.trim() ? `Card: ${titleText.trim()}` : 'Untitled card';
  if (article.getAttribute('aria-label') !== name) article.setAttribute('aria-label', name);
}

// The colour button says the card's colour.
export function showColorName(article) {
  article.querySelector('.color-dot').setAttribute('aria-label', colorLabel(article.dataset.color));
}

// A card's colour palette, made the first time it opens: few cards ever have
// theirs opened, and its swatches are most of a card's elements.
export function paletteOf(card) {
  const head = card.el.querySelector('.card-head');
  let palette = head.querySelector(':scope > .palette');
  if (!palette) {
    palette = element('div', 'palette', { role: 'menu', 'aria-label': 'Card color', 'aria-orientation': 'horizontal' });
    palette.hidden = true;
    palette.append(swatch('', colorName('')), ...cardColors.map(({ name }) => swatch(name, colorName(name))));
    head.append(palette);
  }
  return palette;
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
    nameCard(card.el, title.textContent);
    settleConflict(card);
    cardChanged(card);
  });
  title.addEventListener('dragstart', (event) => event.preventDefault());
  title.addEventListener('mousedown', () => head.classList.remove('selected'));
  title.addEventListener('blur', () => {
    head.classList.remove('selected');
    saveCard(card);
  });
}

// ---- Cards ----------------------------------------------------------------------

// Builds a stored card's record and elements, registers it and returns it.
// The body shows without an editor until the card comes near the view.
export function buildCard(stored, { prepend = false, saved = true, kind } = {}) {
  const card = cardRecord(stored, { saved, kind });
  const { article, title } = cardElements(card.id, card.kind, card.meta, card.title);
  const container = listContainer(card.list);
  if (prepend) container.prepend(article);
  else container.append(article);
  card.el = article;
  card.title = title;
  Object.defineProperty(card, 'editor', { enumerable: true, get: () => buildEditor(card) });
  showPendingBody(card);
  register(card);
  showConflictNote(card);
  watchBody();
  return card;
}

// The warning line under the head of a card that could not be saved. It is
// said once, by the page's announcement; the line itself is no live region,
// which would say it again.
export function showSaveState(card) {
  let line = card.el.querySelector(':scope > .save-error');
  if (card.saveError === null) {
    if (line) announce(`Saved: ${card.title.textContent || 'untitled card'}`);
    line?.remove();
    return;
  }
  if (!line) {
    line = element('p', 'save-error');
    card.el.querySelector('.card-head').after(line);
  }
  line.textContent = `Not saved: ${card.saveError}`;
  line.title = line.textContent;
  announce(line.textContent);
}

// Takes the card's elements and editor off the page.
export function dismantleCard(card) {
  unwatchBody(card);
  card.liveEditor?.destroy();
  card.el.remove();
}
