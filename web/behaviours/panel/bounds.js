// The rectangle that holds content, reported to the host so that clicks
// elsewhere pass through the panel, and the side margins the host dictates.
import { host } from '../../host.js';
import { dom } from '../../views/page.js';

const root = document.documentElement;
let boundsFrame = 0;
// The page's zoom as the host applies it: a page pixel is this many points.
let zoom = 1;

export const pageZoom = () => zoom;

// Asks for a report of the content rectangle; reports are merged per frame.
export function requestBounds() {
  if (boundsFrame) return;
  boundsFrame = requestAnimationFrame(() => {
    boundsFrame = 0;
    reportBounds();
  });
}

function reportBounds() {
  const { bar, app } = dom;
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

// The margins in page pixels, then the page's zoom.
function applyMargins(margins) {
  if (!Array.isArray(margins) || margins.length < 2) return;
  if (margins[2] > 0) zoom = margins[2];
  root.style.setProperty('--left', `${margins[0]}px`);
  root.style.setProperty('--right', `${margins[1]}px`);
  requestBounds();
}

// Margins from the host, and a report whenever content changes size (not
// while a card folds: the fold reports once it ends).
export function setupContentBounds() {
  host.panelMargins().then(applyMargins, () => {});
  host.onPanelMargins(applyMargins);
  const observer = new ResizeObserver(() => {
    if (!document.querySelector('.card.folding')) requestBounds();
  });
  for (const child of dom.app.children) observer.observe(child);
}
