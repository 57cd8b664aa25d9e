// The show and hide animations around the host's hide handshake, and what
// the page does once the panel is hidden.
import { host } from '../../host.js';
import { easing, reducedMotion, replay } from '../../motion.js';
import { flushSaves } from '../../cards/saving.js';
import { dom } from '../../views/page.js';
import { visibleBoardElements } from '../../views/board.js';
import { isSearchOpen } from '../../views/search.js';
import { closePalettes } from '../interactions.js';

const HIDDEN = { opacity: 0, transform: 'translateX(24px)' };
const SHOWN = { opacity: 1, transform: 'none' };
const ENTER = [HIDDEN, SHOWN];
const EXIT = [SHOWN, HIDDEN];
let lastHide = []; // the held last frames of the latest hide
let currentHide = null;

// The bar and its shadow, the root element's ::before layer.
function animateBar(frames, options) {
  return [
    replay(dom.bar, frames, options),
    replay(document.documentElement, frames, { ...options, pseudoElement: '::before' }),
  ];
}

export function animateShow() {
  for (const animation of lastHide) animation.cancel();
  lastHide = [];
  currentHide = null;
  if (isSearchOpen()) dom.search.focus({ preventScroll: true });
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

export function setupShowHide() {
  host.onPanelShown(animateShow);
  host.onPanelHiding(animateHide);
  host.onPanelHidden(panelHidden);
}
