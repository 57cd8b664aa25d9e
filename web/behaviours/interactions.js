// What the user does to a card other than dragging it: its colour palette,
// folding its body away, where a click on the card puts the caret, following,
// copying or removing links, and ticking task checkboxes.
import { host } from '../host.js';
import { reducedMotion } from '../motion.js';
import { celebrateCheck, focusEditor, removeLinkAt, shakeUncheck } from '../editor/index.js';
import { isRegistered } from '../cards/records.js';
import { cardChanged } from '../cards/saving.js';
import { focusTitle, parkFocus } from '../views/card-focus.js';
import { isTooLarge } from '../views/card-body.js';
import { paletteOf } from '../views/card-view.js';
import { requestBounds } from './panel/bounds.js';

let pendingLink = null;

// ---- Palette ---------------------------------------------------------------

function closePalette(cardElement) {
  cardElement.classList.remove('palette-open');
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
  if (fromKeyboard) {
    const current = card.meta.color ?? '';
    const swatch = [...palette.querySelectorAll('.swatch')].find((s) => s.dataset.swatch === current)
      ?? palette.querySelector('.swatch');
    swatch.focus();
  }
}

function setColor(card, name) {
  if (name) {
    card.meta.color = name;
    card.el.dataset.color = name;
  } else {
    delete card.meta.color;
    delete card.el.dataset.color;
  }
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
    if (!palette || (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight')) return;
    const swatches = [...palette.querySelectorAll('.swatch')];
    const at = swatches.indexOf(document.activeElement);
    const step = event.key === 'ArrowLeft' ? -1 : 1;
    swatches[(at + step + swatches.length) % swatches.length].focus();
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
export function toggleCollapsed(card) {
  const collapse = card.meta.collapsed !== 'true';
  if (collapse) card.meta.collapsed = 'true';
  else delete card.meta.collapsed;

  const body = card.el.querySelector('.note-body');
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
    if (event.button !== 0 || event.target.closest('.ProseMirror, .card-head')) return;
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

function wireLinks(card) {
  const body = card.el.querySelector('.note-body');
  body.addEventListener('click', (event) => {
    const link = linkAt(event.target);
    if (!link) return;
    event.preventDefault();
    host.openUrl(link.href).catch(() => {});
  });
  body.addEventListener('mousedown', (event) => {
    if (event.button === 2 && linkAt(event.target)) event.preventDefault();
  });
  body.addEventListener('contextmenu', (event) => {
    const link = linkAt(event.target);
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
    for (const position of event.detail.positions) {
      const row = view.nodeDOM(position);
      const checkbox = row?.querySelector?.('input[type="checkbox"]');
      if (checkbox) playCheck(card, checkbox);
    }
  });
}

// ---- Wiring ----------------------------------------------------------------------

export function attachCardInteractions(card) {
  wirePalette(card);
  wirePointer(card);
  wireLinks(card);
  wireCheckboxes(card);
}

export function setupLinkMenu() {
  document.addEventListener('mousedown', (event) => {
    if (!event.target.closest?.('.palette, .color-dot')) closeAll();
  }, true);
  host.onLinkMenu(linkMenuChosen);
}
