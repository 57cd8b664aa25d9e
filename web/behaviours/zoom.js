// ⌘+ and ⌘- make the whole page larger or smaller, ⌘0 puts it back; the
// host shows the page at that zoom (on top of the desktop's text scaling),
// widens the panel with it and keeps the setting for the next start.
import { host } from '../host.js';
import { announce } from '../announce.js';
import { settingsState } from '../views/settings-view.js';

const STEPS = [0.5, 0.67, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3];
const NEAR = 0.001;

// Taken at once, so that the next key steps on from it before the host answers.
async function setZoom(zoom) {
  settingsState.zoom = zoom;
  announce(`Zoom ${Math.round(zoom * 100)}%`);
  try {
    Object.assign(settingsState, await host.setZoom(zoom));
  } catch (error) {
    console.error('zoom failed', error);
  }
}

// The next step up (+1) or down (-1) from the current zoom.
export function zoomBy(direction) {
  const current = settingsState.zoom ?? 1;
  const next = direction > 0 ? STEPS.find((step) => step > current + NEAR) : STEPS.findLast((step) => step < current - NEAR);
  if (next === undefined) announce(direction > 0 ? 'Largest zoom' : 'Smallest zoom');
  else setZoom(next);
}

export function resetZoom() {
  setZoom(1);
}
