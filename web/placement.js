// Where the bar and the panel may stand: the bar's vertical position inside
// the panel window and the panel's horizontal offset from its home.

export const MIN_TOP = 8;
export const HOME_TOP = 96;
export const BAR_HEIGHT = 48;
export const PANEL_WIDTH = 360; // must agree with the host's panel width
const SNAP_DISTANCE = 16;

export const clamp = (value, low, high) => Math.max(low, Math.min(value, high));

// A dragged value: clamped to its range, then pulled to the range's end when
// it lies within 16 px of it.
export function snap(value, low, high) {
  const v = clamp(value, low, high);
  if (v - low < SNAP_DISTANCE) return low;
  if (high - v < SNAP_DISTANCE) return high;
  return v;
}

export const maxTop = (innerHeight) => innerHeight - MIN_TOP - BAR_HEIGHT;

// The column grows with the page's zoom; the offset is in screen points.
export const maxOffset = (availableWidth, zoom = 1) => Math.max(0, availableWidth - PANEL_WIDTH * zoom - 16);

// The value shown while a spring bounces may overshoot the range a little.
export const shownTop = (value, max) => Math.round(clamp(value, 2, max + 6));

// The start position from the stored text: 96 when missing, 0 or not a number.
export function startTop(stored, max) {
  const n = Number(stored);
  const top = stored == null || stored === '' || !Number.isFinite(n) || n === 0 ? HOME_TOP : n;
  return Math.round(clamp(top, MIN_TOP, max));
}
