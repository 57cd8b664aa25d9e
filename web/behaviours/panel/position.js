// The bar's top inside the panel and the panel's horizontal offset, both
// dragged by the bar (or stepped by ⌥⇧ and the arrows on it) and moved by
// springs. A movement's end is stored once:
// the top in localStorage, the offset with the host (`move_panel`, done).
import { host } from '../../host.js';
import { Spring } from '../../spring.js';
import { clamp, snap, maxTop, maxOffset, shownTop, startTop, MIN_TOP, HOME_TOP } from '../../placement.js';
import { dom } from '../../views/page.js';
import { settingsState } from '../../views/settings-view.js';
import { trackDrag } from '../drag/track.js';
import { pageZoom, requestBounds } from './bounds.js';

const root = document.documentElement;
const currentMaxTop = () => maxTop(innerHeight);
const currentMaxOffset = () => maxOffset(screen.availWidth, pageZoom());

// While the bar is held, a spring that catches up with the pointer has not
// ended the movement: the drag's end does.
let barHeld = false;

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
}, (value) => {
  if (!barHeld) storeTop(value);
});

const horizontal = new Spring(0, (value) => {
  host.movePanel(value, false).catch(() => {});
}, (value) => {
  if (barHeld) return;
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
  const barTop = dom.bar.getBoundingClientRect().top;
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
    start() {
      barHeld = true;
    },
    move(y) {
      const distance = Math.hypot(screenX - pressScreenX, y - pressY);
      vertical.bounce(distance);
      horizontal.bounce(distance);
      vertical.set(snap(barTop + y - pressY, MIN_TOP, currentMaxTop()), true);
      horizontal.set(offsetFor(), true);
    },
    end() {
      barHeld = false;
      vertical.finish();
      horizontal.finish(offsetFor());
    },
  }, false, false);
}

// ⌥⇧↑ ⌥⇧↓ move the bar, ⌥⇧← ⌥⇧→ the panel, a step at a time, and ⌥⇧Home
// brings both home, as dragging and double-clicking the bar do. Not in the
// search field, whose text these keys select on macOS.
const KEY_STEP = 32;
const BAR_STEPS = { ArrowUp: [0, -1], ArrowDown: [0, 1], ArrowLeft: [1, 0], ArrowRight: [-1, 0] };

function barKeyDown(event) {
  if (!event.altKey || !event.shiftKey || event.ctrlKey || event.metaKey || event.target.closest('input')) return;
  const step = BAR_STEPS[event.key];
  if (event.key === 'Home') returnHome(settingsState.offsetX);
  else if (!step) return;
  else if (step[1]) {
    const top = snap(vertical.goal + step[1] * KEY_STEP, MIN_TOP, currentMaxTop());
    vertical.bounce(KEY_STEP);
    vertical.set(top, true);
    vertical.finish(top);
  } else {
    // The stored offset lags a spring still moving from the last step.
    const from = horizontal.moving ? horizontal.goal : settingsState.offsetX;
    if (!horizontal.moving) horizontal.value = from;
    const offset = snap(from + step[0] * KEY_STEP, 0, currentMaxOffset());
    horizontal.bounce(KEY_STEP);
    horizontal.set(offset, true);
    horizontal.finish(offset);
  }
  event.preventDefault();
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

export function setupPosition() {
  vertical.finish(startTop(readTop(), currentMaxTop()));
  addEventListener('resize', onResize);
  dom.bar.addEventListener('pointerdown', startBarDrag);
  dom.bar.addEventListener('keydown', barKeyDown);
  dom.bar.addEventListener('dblclick', (event) => {
    if (event.target.closest('input, button')) return;
    returnHome(settingsState.offsetX);
  });
}
