// What the page does around the panel's life and geometry: show and hide
// animations around the host's hide handshake, the bar's vertical position
// and the panel's horizontal offset (both dragged by the bar, moved by
// springs), the host's side margins, the report of where content is, window
// focus, and hover and cursor emulation while the panel is not focused.
//
import { host } from './host.js';
import { Spring } from './spring.js';
import { reducedMotion, easing, replay } from './motion.js';
import { clamp, snap, maxTop, maxOffset, shownTop, startTop, MIN_TOP, HOME_TOP } from './placement.js';
import { settingsState, cancelRecording } from './settings-view.js';
import { closePalettes } from './interactions.js';
import { trackDrag, isCardGrabZone, grabZoneRow, selectorPath } from './drag.js';
import { setWindowFocused, windowFocused } from './editor/index.js';
import { cards, flushSaves, isSearchOpen, visibleBoardElements } from './board.js';

const root = document.documentElement;
let bar;
let app;

// ---- Show and hide -------------------------------------------------------

const HIDDEN = { opacity: 0, transform: 'translateX(24px)' };
const SHOWN = { opacity: 1, transform: 'none' };
const ENTER = [HIDDEN, SHOWN];
const EXIT = [SHOWN, HIDDEN];
let lastHide = []; // the held last frames of the latest hide
let currentHide = null;

function animateBar(frames, options) {
  return [
    replay(bar, frames, options),
    replay(root, frames, { ...options, pseudoElement: '::before' }),
  ];
}

export function animateShow() {
  for (const animation of lastHide) animation.cancel();
  lastHide = [];
  currentHide = null;
  if (isSearchOpen()) document.getElementById('search').focus({ preventScroll: true });
  if (reducedMotion()) return;
  animateBar(ENTER, { duration: 280, easing: easing.standard });
  visibleBoardElements().slice(0, 12).forEach((element, n) => {
    replay(element, ENTER, { duration: 340, easing: easing.standard, delay: 40 + 35 * n, fill: 'backwards' });
  });
}

export function animateHide() {
  if (reducedMotion()) {
    host.finishHide();
    return;
  }
  const elements = visibleBoardElements().slice(0, 12).reverse();
  const animations = elements.map((element, t) =>
    replay(element, EXIT, { duration: 180, easing: easing.exit, delay: 18 * t, fill: 'forwards' }));
  animations.push(...animateBar(EXIT, {
    duration: 200, easing: easing.exit, delay: elements.length * 9, fill: 'forwards',
  }));
  lastHide = animations;
  currentHide = animations;
  // A show that comes in between cancels these; cancelled counts as ended,
  // but the hide is stale then and the host must not be told it finished.
  Promise.all(animations.map((a) => a.finished.catch(() => {}))).then(() => {
    if (currentHide === animations) host.finishHide();
  });
}

export function panelHidden() {
  flushSaves();
  closePalettes();
  document.activeElement?.blur?.();
  getSelection()?.removeAllRanges();
}

// ---- Position: the bar's top and the panel's offset ----------------------

const currentMaxTop = () => maxTop(innerHeight);
const currentMaxOffset = () => maxOffset(screen.availWidth);

function storeTop(value) {
  try {
    localStorage.setItem('top', String(Math.round(value)));
  } catch {
    // Not kept; the bar starts at its home next time.
  }
}

function readTop() {
  try {
    return localStorage.getItem('top');
  } catch {
    return null;
  }
}

const vertical = new Spring(MIN_TOP, (value) => {
  root.style.setProperty('--top', `${shownTop(value, currentMaxTop())}px`);
  requestBounds();
}, storeTop);

const horizontal = new Spring(0, (value) => {
  host.movePanel(value, false).catch(() => {});
}, (value) => {
  settingsState.offsetX = value;
  host.movePanel(value, true).catch((error) => console.error('move failed', error));
});

function onResize() {
  const goal = Math.round(clamp(vertical.goal, MIN_TOP, currentMaxTop()));
  if (vertical.moving) vertical.set(goal, true);
  else vertical.finish(goal);
}

function startBarDrag(event) {
  if (event.button !== 0 || event.target.closest('input')) return;
  const barTop = bar.getBoundingClientRect().top;
  const pressY = event.clientY;
  const pressScreenX = event.screenX;
  const startOffset = settingsState.offsetX;
  horizontal.value = startOffset;
  // The panel moves under the pointer, so sideways travel is measured on the screen.
  let screenX = pressScreenX;
  const follow = (e) => { screenX = e.screenX; };
  const stop = () => {
    removeEventListener('pointermove', follow, true);
    removeEventListener('pointerup', stop, true);
    removeEventListener('pointercancel', stop, true);
  };
  addEventListener('pointermove', follow, true);
  addEventListener('pointerup', stop, true);
  addEventListener('pointercancel', stop, true);
  const offsetFor = () => snap(startOffset - (screenX - pressScreenX), 0, currentMaxOffset());
  trackDrag(event, 4, {
    start() {},
    move(y) {
      const distance = Math.hypot(screenX - pressScreenX, y - pressY);
      vertical.bounce(distance);
      horizontal.bounce(distance);
      vertical.set(snap(barTop + y - pressY, MIN_TOP, currentMaxTop()), true);
      horizontal.set(offsetFor(), true);
    },
    end() {
      vertical.finish();
      horizontal.finish(offsetFor());
    },
  }, false, false);
}

// Moves the bar to its home top and the panel to its home offset.
export function returnHome(startOffset) {
  horizontal.value = startOffset;
  const home = Math.round(clamp(HOME_TOP, MIN_TOP, currentMaxTop()));
  const distance = Math.hypot(vertical.value - home, startOffset);
  vertical.bounce(distance);
  horizontal.bounce(distance);
  vertical.set(home, true);
  horizontal.set(0, true);
  vertical.finish(home);
  horizontal.finish(0);
}

function applyMargins(margins) {
  if (!Array.isArray(margins) || margins.length < 2) return;
  root.style.setProperty('--left', `${margins[0]}px`);
  root.style.setProperty('--right', `${margins[1]}px`);
  requestBounds();
}

// ---- Content bounds --------------------------------------------------------

let boundsFrame = 0;

// Asks for a report of the content rectangle; reports are merged per frame.
export function requestBounds() {
  if (boundsFrame) return;
  boundsFrame = requestAnimationFrame(() => {
    boundsFrame = 0;
    reportBounds();
  });
}

function reportBounds() {
  const top = parseFloat(root.style.getPropertyValue('--top')) || 8;
  const barStyle = getComputedStyle(bar);
  const left = parseFloat(barStyle.left);
  const right = innerWidth - parseFloat(barStyle.right);
  let bottom = bar.getBoundingClientRect().bottom;
  for (const child of app.children) {
    if (child.getClientRects().length) bottom = Math.max(bottom, child.getBoundingClientRect().bottom);
  }
  bottom = Math.min(bottom + 8, innerHeight);
  host.setContentBounds(Math.floor(top), Math.floor(left), Math.ceil(right), Math.ceil(bottom));
}

// ---- Focus -------------------------------------------------------------------

// Editors redraw their focus-dependent highlights themselves, on their own
// focus events and when the window's focus changes (setWindowFocused).
function refreshFocusLook() {
  document.body.classList.toggle('inactive', !windowFocused());
}

function collapseToEnd(editor) {
  const { state } = editor;
  if (state.selection.empty) return;
  editor.commands.setTextSelection(state.selection.to);
}

function focusChanged(focused) {
  if (!focused) {
    for (const { editor } of cards.values()) if (!editor.isDestroyed) collapseToEnd(editor);
    for (const head of document.querySelectorAll('.card-head.selected')) head.classList.remove('selected');
    const selection = getSelection();
    if (selection && !selection.isCollapsed && selection.anchorNode?.parentElement?.closest('.card-title')) {
      selection.collapseToEnd();
    }
  } else {
    clearHover();
  }
  setWindowFocused(focused);
  refreshFocusLook();
}

// ---- Emulated hover and cursor --------------------------------------------

const hoverStyle = document.createElement('style');
let hoverRules = null;
let baseHoverText = '';
let lastCursor = null;

// Splits a selector list at its top-level commas.
function splitSelectors(text) {
  const parts = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '(' || c === '[') depth++;
    else if (c === ')' || c === ']') depth--;
    else if (c === ',' && depth === 0) {
      parts.push(text.slice(start, i).trim());
      start = i + 1;
    }
  }
  parts.push(text.slice(start).trim());
  return parts;
}

function collectHoverRules(rules, media, into) {
  for (const rule of rules) {
    if (rule instanceof CSSMediaRule) {
      collectHoverRules(rule.cssRules, rule.conditionText, into);
    } else if (rule instanceof CSSStyleRule && rule.selectorText.includes(':hover')) {
      const selectors = splitSelectors(rule.selectorText).filter((s) => s.includes(':hover'));
      into.push({ selectors, css: rule.style.cssText, media });
    }
  }
}

const withMedia = (text, media) => (media ? `@media ${media} { ${text} }` : text);

function ensureHoverRules() {
  if (hoverRules) return;
  hoverRules = [];
  for (const sheet of document.styleSheets) {
    if (sheet.ownerNode === hoverStyle) continue;
    let rules;
    try {
      rules = sheet.cssRules;
    } catch {
      continue;
    }
    collectHoverRules(rules, null, hoverRules);
  }
  baseHoverText = hoverRules.map(({ selectors, css, media }) =>
    withMedia(`${selectors.map((s) => s.replaceAll(':hover', '.is-hover')).join(', ')} { ${css} }`, media)).join('\n');
}

function clearHover() {
  for (const element of document.querySelectorAll('.is-hover')) element.classList.remove('is-hover');
  hoverStyle.textContent = '';
}

// Rules that give the hovered element inside an editor its hover look: the
// editor owns its elements, so they are addressed by path, never marked.
function editorHoverRules(element, editorRoot) {
  const card = editorRoot.closest('.card.note[data-id]');
  if (!card) return [];
  const extra = [];
  for (let node = element; node && node !== editorRoot; node = node.parentElement) {
    const path = selectorPath(card, editorRoot, node);
    for (const { selectors, css, media } of hoverRules) {
      const hit = selectors.some((selector) => {
        if (/[\s>+~]/.test(selector.slice(selector.lastIndexOf(':hover')))) return false;
        try {
          return node.matches(selector.replaceAll(':hover', ''));
        } catch {
          return false;
        }
      });
      if (hit) extra.push(withMedia(`${path} { ${css} }`, media));
    }
  }
  return extra;
}

function markHover(element) {
  const editorRoot = element.closest('.ProseMirror');
  const start = editorRoot ? editorRoot.parentElement : element;
  for (let node = start; node && node !== document.body && node !== root; node = node.parentElement) {
    node.classList.add('is-hover');
  }
  const lines = [baseHoverText];
  if (editorRoot) lines.push(...editorHoverRules(element, editorRoot));
  hoverStyle.textContent = lines.join('\n');
}

function cursorFor(element, x) {
  if (!element) return 'default';
  if (isCardGrabZone(element, x)) return 'grab';
  const editorRoot = element.closest('.ProseMirror');
  if (editorRoot && grabZoneRow(editorRoot, element, x)) return 'grab';
  const cursor = getComputedStyle(element).cursor;
  if (cursor !== 'auto') return cursor;
  return element.isContentEditable || element.matches('input, textarea') ? 'text' : 'default';
}

function nativeHover(position) {
  clearHover();
  if (!Array.isArray(position) || windowFocused()) {
    lastCursor = null;
    return;
  }
  ensureHoverRules();
  const [x, y] = position;
  const element = document.elementFromPoint(x, y);
  if (element) markHover(element);
  const cursor = cursorFor(element, x);
  if (cursor !== lastCursor) {
    lastCursor = cursor;
    host.setCursor(cursor);
  }
}

// ---- Start -------------------------------------------------------------------

export function setupPanel() {
  bar = document.getElementById('bar');
  app = document.getElementById('app');
  document.head.append(hoverStyle);

  vertical.finish(startTop(readTop(), currentMaxTop()));
  addEventListener('resize', onResize);
  bar.addEventListener('pointerdown', startBarDrag);
  bar.addEventListener('dblclick', (event) => {
    if (event.target.closest('input, button')) return;
    returnHome(settingsState.offsetX);
  });

  host.panelMargins().then(applyMargins, () => {});
  host.onPanelMargins(applyMargins);

  const observer = new ResizeObserver(() => {
    if (!document.querySelector('.card.folding')) requestBounds();
  });
  for (const child of app.children) observer.observe(child);

  addEventListener('blur', () => {
    cancelRecording();
    flushSaves();
    focusChanged(false);
  });
  addEventListener('focus', () => focusChanged(true));
  host.onFocusChanged((focused) => focusChanged(Boolean(focused)));
  document.addEventListener('focusin', refreshFocusLook);
  document.addEventListener('focusout', () => setTimeout(refreshFocusLook, 0));
  document.body.classList.toggle('inactive', !windowFocused());

  host.onNativeHover(nativeHover);
}
