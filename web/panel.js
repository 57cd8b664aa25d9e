// Panel choreography: show and hide animations, focus tracking, the bar's
// position and drag, content bounds and pointer emulation. The board calls
// these hooks; the bodies are filled in with the panel work.
import { host } from './host.js';
import { flushSaves } from './board.js';
import { setWindowFocused } from './editor/window-focus.js';

function focusChanged(focused) {
  setWindowFocused(focused);
  if (!focused) flushSaves();
}

export function setupPanel() {
  window.addEventListener('focus', () => focusChanged(true));
  window.addEventListener('blur', () => focusChanged(false));
  host.onFocusChanged(focusChanged);
}

export function animateShow() {}

export function animateHide() {
  host.finishHide();
}

export function panelHidden() {
  flushSaves();
}
