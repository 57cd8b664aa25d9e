// What the user does to a card other than dragging it: its colour palette,
// folding its body away, where a click on the card puts the caret, following,
// copying or removing links, and ticking task checkboxes.
import { host } from '../host.js';
import { announce } from '../announce.js';
import { reducedMotion } from '../motion.js';
import { celebrateCheck, focusEditor, linkAtCaret, removeLinkAt, shakeUncheck } from '../editor/index.js';
import { cardById, isRegistered } from '../cards/records.js';
import { conflictOf } from '../cards/conflicts.js';
import { cardChanged } from '../cards/saving.js';
import { focusTitle, parkFocus } from '../views/card-focus.js';
import { isTooLarge } from '../views/card-body.js';
import { paletteOf, showColorName } from '../views/card-view.js';
import { settleConflict } from '../views/conflict-note.js';
import { showCard } from '../views/board.js';
import { requestBounds } from './panel/bounds.js';

let pendingLink = null;

// ---- Palette ---------------------------------------------------------------

function closePalette(cardElement) {
  cardElement.classList.remove('palette-open');
  cardElement.querySelector('.color-dot').setAttribute('aria-expanded', 'false');
  const palette = cardElement.querySelector('.palette');
  if (palette) palette.hidden = true;
}

function closeAll() {
  for (const element of document.querySelectorAll('.card.palette-open')) closePalette(element);
}

// Closes every open palette and, when the focus was inside one, gives it back
// to that card's colour dot. Answers whether a palette was open.
export function closePalettes() {
  const open = document.querySelector('.card.palette-open');
  if (!open) return false;
  const focusWasInside = open.querySelector('.palette').contains(document.activeElement);
  closeAll();
  if (focusWasInside) open.querySelector('.color-dot').focus();
  return true;
}

function openPalette(card, fromKeyboard) {
  closeAll();
  const palette = paletteOf(card);
  palette.hidden = false;
  card.el.classList.add('palette-open');
  card.el.querySelector('.color-dot').setAttribute('aria-expanded', 'true');
  const current = card.el.dataset.color ?? '';
  for (const swatch of palette.querySelectorAll('.swatch')) {
    swatch.setAttribute('aria-checked', String(swatch.dataset.swatch === current));
  }
  if (fromKeyboard) (palette.querySelector('.swatch[aria-checked="true"]') ?? palette.querySelector('.swatch')).focus();
}

function setColor(card, name) {
  if (name) {
    card.meta.color = name;
    card.el.dataset.color = name;
  } else {
    delete card.meta.color;
    delete card.el.dataset.color;
  }
  showColorName(card.el);
}

function wirePalette(card) {
  const head = card.el.querySelector('.card-head');
  const dot = head.querySelector('.color-dot');
  dot.addEventListener('click', (event) => {
    if (card.el.classList.contains('palette-open')) closePalette(card.el);
    else openPalette(card, event.detail === 0);
  });
  // The palette is made on first use; its events reach the head.
  head.addEventListener('click', (event) => {
    const swatch = event.target.closest('.palette .swatch');
    if (!swatch) return;
    setColor(card, swatch.dataset.swatch);
    closePalette(card.el);
    cardChanged(card);
    if (event.detail === 0) dot.focus();
  });
  head.addEventListener('keydown', (event) => {
    const palette = event.target.closest('.palette');
    if (!palette) return;
    const swatches = [...palette.querySelectorAll('.swatch')];
    const at = swatches.indexOf(document.activeElement);
    const last = swatches.length - 1;
    const next = { ArrowLeft: at > 0 ? at - 1 : last, ArrowRight: at < last ? at + 1 : 0, Home: 0, End: last }[event.key];
    if (next === undefined) return;
    swatches[next].focus();
    event.preventDefault();
  });
  head.addEventListener('focusout', (event) => {
    if (!head.contains(event.relatedTarget)) closePalette(card.el);
  });
}

// ---- Folding ---------------------------------------------------------------

const FOLD_EASING = 'cubic-bezier(0.25, 0.8, 0.25, 1)';
const folds = new WeakMap(); // card element → running fold animation

// Folds the card's body away or back; the caller then reports the change.
// A caret in the body that folds away goes to the title.
export function toggleCollapsed(card) {
  const collapse = card.meta.collapsed !== 'true';
  if (collapse) card.meta.collapsed = 'true';
  else delete card.meta.collapsed;
  card.el.querySelector('.card-grip').setAttribute('aria-expanded', String(!collapse));
  announce(collapse ? 'Card folded' : 'Card unfolded');

  const body = card.el.querySelector('.note-body');
  if (collapse && body.contains(document.activeElement)) focusTitle(card);
  let from = null;
  const running = folds.get(card.el);
  if (running) {
    const style = getComputedStyle(body);
    from = { marginBottom: style.marginBottom, opacity: style.opacity };
    running.cancel();
    folds.delete(card.el);
  }
  if (reducedMotion()) {
    card.el.classList.remove('folding');
    card.el.classList.toggle('collapsed', collapse);
    return;
  }
  if (!collapse) card.el.classList.remove('collapsed');
  card.el.classList.add('folding');
  const open = { marginBottom: '0px', opacity: 1 };
  const closed = { marginBottom: `${-body.offsetHeight}px`, opacity: 0 };
  const frames = collapse ? [from ?? open, closed] : [from ?? closed, open];
  const animation = body.animate(frames, { duration: 240, easing: FOLD_EASING });
  folds.set(card.el, animation);
  animation.addEventListener('finish', () => {
    folds.delete(card.el);
    card.el.classList.remove('folding');
    card.el.classList.toggle('collapsed', collapse);
    requestBounds();
  });
}

// ---- Pointer rules ---------------------------------------------------------

function wirePointer(card) {
  const { el } = card;
  const head = el.querySelector('.card-head');
  el.addEventListener('mousedown', (event) => {
    if (event.target.closest('.color-dot, .palette')) {
      event.preventDefault();
      return;
    }
    if (event.button !== 0 || event.target.closest('.ProseMirror, .card-head, .conflict-note')) return;
    // A card too large to edit gets its editor only from its own button.
    if (isTooLarge(card)) return;
    event.preventDefault();
    // At once: keys that follow the press must find the caret it placed.
    focusEditor(card.editor, 'end');
  });
  head.addEventListener('click', (event) => {
    if (event.target.closest('.card-grip')) {
      toggleCollapsed(card);
      cardChanged(card);
    } else if (!event.target.closest('.card-title, .color-dot, .palette')) {
      focusTitle(card);
    }
  });
}

// ---- Links -------------------------------------------------------------------

const linkAt = (target) => target.closest?.('.ProseMirror a[href]');

// ⌥↵ follows the link at the caret, as a click follows the one under the pointer.
const isFollowKey = (event) =>
  event.key === 'Enter' && event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey && !event.isComposing;

function wireLinks(card) {
  const body = card.el.querySelector('.note-body');
  body.addEventListener('click', (event) => {
    const link = linkAt(event.target);
    if (!link) return;
    event.preventDefault();
    host.openUrl(link.href).catch(() => {});
  });
  // Before the editor, which would break the line.
  body.addEventListener('keydown', (event) => {
    if (!isFollowKey(event) || !card.liveEditor) return;
    const link = linkAtCaret(card.liveEditor);
    if (!link) return;
    event.preventDefault();
    event.stopPropagation();
    announce(`Opening ${link.href}`);
    host.openUrl(link.href).catch(() => {});
  }, true);
  body.addEventListener('mousedown', (event) => {
    if (event.button === 2 && linkAt(event.target)) event.preventDefault();
  });
  // The menu key (or ⇧F10) asks for the menu of the link at the caret.
  body.addEventListener('contextmenu', (event) => {
    const fromKeys = event.button !== 2 && card.liveEditor;
    const link = linkAt(event.target) ?? (fromKeys ? linkAtCaret(card.liveEditor) : null);
    if (!link) return;
    event.preventDefault();
    const link_ = { card, position: card.editor.view.posAtDOM(link, 0), url: link.href };
    pendingLink = link_;
    host.showLinkMenu().then((shown) => {
      if (!shown && pendingLink === link_) pendingLink = null;
    }, () => {
      if (pendingLink === link_) pendingLink = null;
    });
  });
}

function linkMenuChosen(action) {
  const link = pendingLink;
  pendingLink = null;
  if (!link || !isRegistered(link.card)) return;
  const { editor } = link.card;
  editor.commands.setTextSelection(editor.state.selection.to);
  if (action === 'open') host.openUrl(link.url).catch(() => {});
  else if (action === 'copy') host.copyText(link.url).catch((error) => console.error('copy failed', error));
  else removeLinkAt(editor, link.position);
}

// ---- Conflict note -------------------------------------------------------------

// Its title leads to the card this one is another version of; dismissing it
// removes the note from the card and, at the save, from its file.
function wireConflictNote(card) {
  card.el.addEventListener('click', (event) => {
    if (event.target.closest('.conflict-dismiss')) {
      // The button goes with the note: the focus goes to the card's title.
      const hadFocus = card.el.querySelector('.conflict-note').contains(document.activeElement);
      settleConflict(card);
      cardChanged(card);
      if (hadFocus) focusTitle(card);
      announce('Conflict note dismissed');
    } else if (event.target.closest('.conflict-link')) {
      const other = cardById(conflictOf(card)?.of);
      if (other) showCard(other);
    }
  });
}

// ---- Checkboxes ----------------------------------------------------------------

function playCheck(card, checkbox) {
  if (checkbox.checked) celebrateCheck(checkbox, card.el.dataset.color);
  else shakeUncheck(checkbox);
}

function wireCheckboxes(card) {
  const body = card.el.querySelector('.note-body');
  body.addEventListener('mousedown', (event) => {
    if (event.target.matches?.('input[type="checkbox"]')) event.preventDefault();
  });
  body.addEventListener('change', (event) => {
    if (!event.target.matches?.('input[type="checkbox"]')) return;
    playCheck(card, event.target);
    requestAnimationFrame(() => parkFocus());
  });
  body.addEventListener('tasks-toggled', (event) => {
    const { view } = card.editor;
    const { positions, checked } = event.detail;
    for (const position of positions) {
      const row = view.nodeDOM(position);
      const checkbox = row?.querySelector?.('input[type="checkbox"]');
      if (checkbox) playCheck(card, checkbox);
    }
    // The caret stays in the text, so the checkbox cannot say it.
    const what = positions.length === 1 ? 'Task' : `${positions.length} tasks`;
    if (positions.length) announce(`${what} ${checked ? 'checked' : 'unchecked'}`);
  });
}

// ---- Wiring ----------------------------------------------------------------------

export function attachCardInteractions(card) {
  wirePalette(card);
  wirePointer(card);
  wireLinks(card);
  wireCheckboxes(card);
  wireConflictNote(card);
}

export function setupLinkMenu() {
  document.addEventListener('mousedown', (event) => {
    if (!event.target.closest?.('.palette, .color-dot')) closeAll();
  }, true);
  host.onLinkMenu(linkMenuChosen);
}
