// How a card's body is shown: as a live editor where the user is, as the
// same content drawn without an editor everywhere else. Editors are the
// costly part of a card (each holds its own plugins and history), so one is
// built when its card comes near the view, when anything asks for
// `card.editor` (focus, keys, drops), and released once its card has been
// far from the view for a while; its text goes back to the card as Markdown.
import { Selection } from '@tiptap/pm/state';
import { host } from '../host.js';
import { isCardColor } from '../card-format.js';
import { createCardEditor, focusEditor, isDocumentValid } from '../editor/card-editor.js';
import { readBody, renderBody } from '../editor/static-body.js';
import { LISTS, isRegistered } from '../cards/records.js';
import { cardChanged, saveCard } from '../cards/saving.js';
import { scheduleOpenTaskCount } from '../cards/open-tasks.js';
import { cardOfElement, dom, listContainer } from './page.js';
import { pill } from './pill.js';
import { settleConflict } from './conflict-note.js';

const RELEASE_AFTER_MS = 20000;

// A body longer than this (a pasted log, say) takes WebKit a second or more
// to read into an editor, so it opens as a preview of its beginning; an
// editor is built only when the user asks for one.
const EDITABLE_BODY_CHARS = 128 * 1024;
// Past a megabyte an editor would take many seconds: only the file opens.
const EDITABLE_ON_REQUEST_CHARS = 1024 * 1024;
const PREVIEW_CHARS = 8000;

// Given at start-up by the views and behaviours: the editor's exit
// callbacks, what to attach to a card's elements once it is first drawn
// (until then its contents are hidden and take no events, and a board of
// thousands of cards need not hold their listeners) and what to attach once
// a card's editor exists.
let hooks = { editorExits: () => ({}), cardDrawn: () => {}, editorBuilt: () => {} };

export function setEditorHooks(given) {
  hooks = { ...hooks, ...given };
}

// Per card: whether it is near the view, whether its body is drawn without
// an editor, its pending release, and the document and Markdown its editor
// opened with (an editor released without a change hands back the Markdown
// as it was written).
const near = new Set();
const drawn = new WeakSet();
const wired = new WeakSet();
const releases = new WeakMap();
const opened = new WeakMap();

// ---- Without an editor ------------------------------------------------------

// A task card whose document the task schema refuses is a note.
function openAsNote(card) {
  card.kind = 'note';
  card.el.className = 'card note note';
  if (isCardColor(card.meta.color)) card.el.dataset.color = card.meta.color;
  if (card.meta.collapsed === 'true') card.el.classList.add('collapsed');
}

function bodyElement(card) {
  return card.el.querySelector('.note-body');
}

export function isTooLarge(card) {
  return !card.liveEditor && card.pendingBody.length > EDITABLE_BODY_CHARS;
}

// The document of a card without an editor, read from `card.pendingBody` on
// first need; null when neither kind can read it or the card is too large to
// read without being asked (search and counts then look at its Markdown).
export function bodyDocOf(card) {
  if (card.liveEditor) return card.liveEditor.state.doc;
  if (isTooLarge(card)) return null;
  if (card.bodyDoc === null) {
    let doc = readBody(card.kind, card.pendingBody);
    if (!doc && card.kind === 'tasks') {
      doc = readBody('note', card.pendingBody);
      if (doc) openAsNote(card);
    }
    card.bodyDoc = doc ?? undefined;
  }
  return card.bodyDoc ?? null;
}

// Markdown shown as it is written, where no document is drawn.
function markdownText(text) {
  const shown = document.createElement('div');
  shown.className = 'note-static pending-body';
  shown.textContent = text;
  return shown;
}

function formatSize(chars) {
  const bytes = new Blob([chars]).size;
  return bytes >= 1e6 ? `${(bytes / 1e6).toFixed(1)} MB` : `${Math.round(bytes / 1e3)} kB`;
}

// A body too large to edit at once: a line that says so over the Markdown of
// its first lines, and ways to open the whole card in the default editor or,
// below a megabyte, to edit it here all the same.
function showLargeBody(card) {
  const text = card.pendingBody;
  const lineEnd = text.lastIndexOf('\n', PREVIEW_CHARS);
  const preview = markdownText(text.slice(0, lineEnd > 0 ? lineEnd : PREVIEW_CHARS));
  const notice = document.createElement('div');
  notice.className = 'large-card';
  notice.setAttribute('role', 'status');
  const says = document.createElement('p');
  says.textContent = `This card is too large to edit here (${formatSize(text)}); only its beginning is shown.`;
  const openFile = pill('Open File', () => {
    host.openNoteFile(card.id).catch((error) => {
      says.textContent = `Could not open the file: ${error?.message ?? error}`;
    });
  });
  notice.append(says, openFile);
  if (text.length <= EDITABLE_ON_REQUEST_CHARS) notice.append(pill('Edit Here', () => focusEditor(buildEditor(card), 'start')));
  showDrawn(card, notice, preview);
  drawn.add(card);
}

// A card that has not come near the view yet: an empty body, and nothing
// inside the card is styled or laid out (the stylesheet hides its contents),
// which is most of what a board of thousands of cards would cost to show.
// It is drawn once it comes within the drawing margin, or as soon as
// anything focuses it.
export function showPendingBody(card) {
  if (isTooLarge(card)) {
    showLargeBody(card);
    return;
  }
  card.el.classList.add('undrawn');
  describeSoon(card);
}

// A screen reader still reads such a card: its group, named by its title, is
// described by its text (after a sync conflict's note), the Markdown as written, held in the hidden body as
// one text node, which takes no style or layout. The body's id and the
// reference to it cost a board of thousands of cards tens of milliseconds,
// so they come after the board's first frame, some cards a task.
const DESCRIBED_PER_TASK = 250;
const toDescribe = new Set();
let describing = 0;
let describedBodies = 0;

function describeSoon(card) {
  toDescribe.add(card);
  describing ||= requestAnimationFrame(() => {
    describing = setTimeout(describeSome, 0);
  });
}

function describeSome() {
  describing = 0;
  let left = DESCRIBED_PER_TASK;
  for (const card of toDescribe) {
    toDescribe.delete(card);
    if (!card.el.classList.contains('undrawn')) continue;
    const body = bodyElement(card);
    body.id = `undrawn-body-${++describedBodies}`;
    body.textContent = card.pendingBody;
    // A sync conflict's note, hidden with the rest, is read first.
    const note = card.el.querySelector(':scope > .conflict-note');
    if (note) note.id ||= `${body.id}-note`;
    card.el.setAttribute('aria-describedby', note ? `${note.id} ${body.id}` : body.id);
    if (--left === 0) break;
  }
  if (toDescribe.size) describing = setTimeout(describeSome, 0);
}

function showDrawn(card, ...body) {
  const element = bodyElement(card);
  element.replaceChildren(...body);
  // (removing rewrites the whole class attribute, even when absent)
  if (card.el.classList.contains('undrawn')) {
    card.el.classList.remove('undrawn');
    card.el.removeAttribute('aria-describedby');
    element.removeAttribute('id');
  }
  if (wired.has(card)) return;
  wired.add(card);
  attachStaticPress(card);
  hooks.cardDrawn(card);
}

// Draws the card's body as its editor would, without one.
export function showStaticBody(card) {
  if (isTooLarge(card)) {
    showLargeBody(card);
    return;
  }
  const doc = bodyDocOf(card);
  showDrawn(card, doc ? renderBody(doc, card.kind) : markdownText(card.pendingBody));
  drawn.add(card);
}

// Draws a card that has neither an editor nor a drawn body yet.
export function drawBody(card) {
  if (!card.liveEditor && !drawn.has(card)) showStaticBody(card);
}

// ---- Editors --------------------------------------------------------------------

function editorCallbacks(card) {
  return {
    onChange: () => {
      settleConflict(card);
      cardChanged(card);
    },
    onBlur: () => saveCard(card),
    ...hooks.editorExits(card),
  };
}

function createEditor(card, body) {
  const mount = bodyElement(card);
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
    openAsNote(card);
  }
  return createCardEditor(mount, 'note', body, editorCallbacks(card));
}

export function buildEditor(card) {
  if (card.liveEditor) return card.liveEditor;
  const body = card.pendingBody;
  showDrawn(card);
  card.liveEditor = createEditor(card, body);
  opened.set(card, { doc: card.liveEditor.state.doc, body });
  card.pendingBody = undefined;
  card.bodyDoc = null;
  drawn.delete(card);
  hooks.editorBuilt(card);
  if (card.kind === 'tasks') scheduleOpenTaskCount();
  // Built for a card out of sight (a drop, a key): it goes again in time.
  if (!near.has(card)) scheduleRelease(card);
  return card.liveEditor;
}

// The editor keeps the card while it holds the focus or a drag is under way.
function isInUse(card) {
  return card.el.contains(document.activeElement) || document.body.classList.contains('dragging');
}

export function releaseEditor(card) {
  const editor = card.liveEditor;
  if (!editor) return;
  const start = opened.get(card);
  const doc = editor.state.doc;
  card.pendingBody = start && doc.eq(start.doc) ? start.body : editor.getMarkdown();
  card.bodyDoc = doc;
  opened.delete(card);
  card.liveEditor = null;
  editor.destroy();
  if (isTooLarge(card)) {
    card.bodyDoc = null;
    showLargeBody(card);
    return;
  }
  bodyElement(card).replaceChildren(renderBody(doc, card.kind));
  drawn.add(card);
}

function scheduleRelease(card) {
  clearTimeout(releases.get(card));
  releases.set(card, setTimeout(() => {
    releases.delete(card);
    if (!isRegistered(card) || near.has(card) || !card.liveEditor) return;
    if (isInUse(card)) scheduleRelease(card);
    else releaseEditor(card);
  }, RELEASE_AFTER_MS));
}

// ---- Near the view ----------------------------------------------------------------

// Cards within DRAW_MARGIN pixels of the visible part of the board get their
// body drawn, so what scrolls in already looks right; cards within
// NEAR_MARGIN count as near and get their editor.
const DRAW_MARGIN = 3000;
const NEAR_MARGIN = 800;

// Editors for cards that came near are built one a task, top first, so a
// board opening with several in sight shows at once (drawn without editors,
// which looks the same) and answers input between them.
const toBuild = new Set();
let building = null;

function buildNearEditor() {
  building = null;
  const [card] = toBuild;
  if (!card) return;
  toBuild.delete(card);
  if (near.has(card) && isRegistered(card) && !isTooLarge(card)) buildEditor(card);
  if (toBuild.size) building = setTimeout(buildNearEditor, 0);
}

function comeNear(card) {
  near.add(card);
  clearTimeout(releases.get(card));
  releases.delete(card);
  if (!card.liveEditor) {
    toBuild.add(card);
    building ??= setTimeout(buildNearEditor, 0);
  }
}

function leaveNear(card) {
  near.delete(card);
  if (card.liveEditor) scheduleRelease(card);
}

// The shown cards within `margin` of the view, top first, with their boxes.
// Each list is one column in board order, so its first card there is found
// by halving: a look costs a few boxes, not one per card.
function cardsAround(view, margin) {
  const top = view.top - margin;
  const bottom = view.bottom + margin;
  const found = [];
  for (const list of LISTS) {
    const container = listContainer(list);
    if (container.hidden) continue;
    const shown = [...container.children].filter((node) => !node.hidden);
    let low = 0;
    let high = shown.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (shown[middle].getBoundingClientRect().bottom < top) low = middle + 1;
      else high = middle;
    }
    for (let index = low; index < shown.length; index++) {
      const box = shown[index].getBoundingClientRect();
      if (box.top > bottom) break;
      const card = cardOfElement(shown[index]);
      if (card) found.push({ card, box });
    }
  }
  return found;
}

// Editors are for the user's hands: until the user is in the board (the
// pointer moved over it, a key, a scroll) no card counts as near, so the
// board's first frames and its entry run without the builds in between, and
// a board only glanced at builds none. Anything that needs an editor at
// once (a press, keys, focus) builds it on the spot. Until the board first
// scrolls, only the cards in sight count as near. Drawing ahead of a scroll
// waits for the user as well: until then only the cards in sight are drawn.
let userHere = false;
let scrolled = false;

// Looks where the board stands: cards that came near or left, cards to draw.
// (Watching every card with an IntersectionObserver instead cost each of
// thousands of cards something in every frame.)
function lookAround() {
  const view = dom.app.getBoundingClientRect();
  const around = cardsAround(view, userHere ? DRAW_MARGIN : 0);
  const margin = scrolled ? NEAR_MARGIN : 0;
  const isNear = ({ box }) => box.bottom >= view.top - margin && box.top <= view.bottom + margin;
  const nowNear = new Set(userHere ? around.filter(isNear).map(({ card }) => card) : []);
  for (const card of near) if (!nowNear.has(card)) leaveNear(card);
  for (const card of nowNear) if (!near.has(card)) comeNear(card);
  // Drawing changes heights; the lists' resize brings another look.
  for (const { card } of around) drawBody(card);
}

let lookRequested = 0;

// Anything that may move cards into or out of the view asks for a look in
// the next frame: the board's scrolling and resizing, the lists' size
// changing (cards added, drawn, collapsed, typed into) and every refresh of
// what the board shows (list switch, search, settings, cards arriving).
export function lookAroundSoon() {
  lookRequested ||= requestAnimationFrame(() => {
    lookRequested = 0;
    lookAround();
  });
}

let watching = false;

function watchBoard() {
  if (watching) return;
  watching = true;
  const arrival = new AbortController();
  const userArrives = () => {
    userHere = true;
    arrival.abort();
    lookAroundSoon();
  };
  for (const type of ['pointermove', 'pointerdown', 'keydown', 'wheel']) {
    document.addEventListener(type, userArrives, { capture: true, passive: true, signal: arrival.signal });
  }
  dom.app.addEventListener('scroll', () => {
    scrolled = true;
    userArrives();
  }, { passive: true });
  const resized = new ResizeObserver(lookAroundSoon);
  resized.observe(dom.app);
  for (const list of LISTS) resized.observe(listContainer(list));
}

export function watchBody() {
  watchBoard();
  lookAroundSoon();
}

export function unwatchBody(card) {
  near.delete(card);
  toDescribe.delete(card);
  toBuild.delete(card);
  clearTimeout(releases.get(card));
  releases.delete(card);
}

// A press on a body without an editor builds it and puts the caret where
// the press was, at once, so keys that follow land in the card. So does
// the focus coming to it from the keyboard (or a screen reader), with the
// caret at the end the focus came from.
function attachStaticPress(card) {
  const body = bodyElement(card);
  body.addEventListener('focusin', (event) => {
    if (card.liveEditor || isTooLarge(card) || !event.target.closest('.note-static')) return;
    const from = event.relatedTarget;
    const backwards = from instanceof Node && Boolean(body.compareDocumentPosition(from) & Node.DOCUMENT_POSITION_FOLLOWING);
    focusEditor(buildEditor(card), backwards ? 'end' : 'start');
  });
  // A checkbox ticked before the editor exists (a screen reader's click)
  // ticks the same task in the editor built for it.
  const STATIC_CHECKBOX = 'li[data-checked] > label > input';
  body.addEventListener('click', (event) => {
    const box = event.target.closest?.(`.note-static ${STATIC_CHECKBOX}`);
    if (!box || card.liveEditor) return;
    event.preventDefault();
    const index = [...body.querySelectorAll(STATIC_CHECKBOX)].indexOf(box);
    buildEditor(card).view.dom.querySelectorAll(STATIC_CHECKBOX)[index]?.click();
  });
  body.addEventListener('mousedown', (event) => {
    if (card.liveEditor || event.button !== 0 || isTooLarge(card)) return;
    event.preventDefault();
    event.stopPropagation();
    const { view } = buildEditor(card);
    const hit = view.posAtCoords({ left: event.clientX, top: event.clientY });
    view.focus();
    if (hit) view.dispatch(view.state.tr.setSelection(Selection.near(view.state.doc.resolve(hit.pos))));
  });
}

// The cards in sight of the board now, drawn before the first frame.
export function cardsInSight() {
  const view = dom.app.getBoundingClientRect();
  return cardsAround(view, 0).map(({ card }) => card).filter((card) => !isTooLarge(card));
}
