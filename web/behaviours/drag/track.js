// Following a press until release, and what lies under the pointer: the
// grab zones of cards and rows, the editor row that holds an element, and a
// selector that reaches an element inside an editor without touching it.
import { dom } from '../../views/page.js';

// ---- Pointer drag tracking --------------------------------------------------

function swallowNextClick() {
  const swallow = (event) => {
    event.preventDefault();
    event.stopPropagation();
    stop();
  };
  const stop = () => removeEventListener('click', swallow, true);
  addEventListener('click', swallow, true);
  setTimeout(stop, 0);
}

function autoscrollStep(y) {
  const { app } = dom;
  const barBottom = dom.bar.getBoundingClientRect().bottom;
  if (y < barBottom) return;
  if (y < barBottom + 48) app.scrollTop -= 12;
  else if (y > innerHeight - 48) app.scrollTop += 12;
}

// Follows a press until release. Nothing happens until the pointer has
// travelled `threshold` px; a press released before that is a plain click.
export function trackDrag(down, threshold, { start, move, end }, verticalOnly = false, autoscroll = true) {
  const { pointerId, clientX: x0, clientY: y0, target } = down;
  let started = false;
  const onMove = (event) => {
    if (event.pointerId !== pointerId) return;
    if (!started) {
      const distance = verticalOnly
        ? Math.abs(event.clientY - y0)
        : Math.hypot(event.clientX - x0, event.clientY - y0);
      if (distance < threshold) return;
      started = true;
      try {
        target.setPointerCapture(pointerId);
      } catch {
        // The target may be gone already; the window still gets the moves.
      }
      document.body.classList.add('dragging');
      start();
    }
    event.preventDefault();
    if (autoscroll) autoscrollStep(event.clientY);
    move(event.clientY, event.clientX);
  };
  const onUp = (event) => {
    if (event.pointerId !== pointerId) return;
    removeEventListener('pointermove', onMove);
    removeEventListener('pointerup', onUp);
    removeEventListener('pointercancel', onUp);
    if (!started) return;
    document.body.classList.remove('dragging');
    swallowNextClick();
    end();
  };
  addEventListener('pointermove', onMove);
  addEventListener('pointerup', onUp);
  addEventListener('pointercancel', onUp);
}

// ---- Grab zones --------------------------------------------------------------

// The card's grip, or the head's margin left of the title.
export function isCardGrabZone(element, x) {
  if (element.closest?.('.card-grip')) return true;
  if (!element.classList?.contains('card-head')) return false;
  const title = element.querySelector('.card-title');
  return Boolean(title) && x < title.getBoundingClientRect().left;
}

// The row whose grab zone (left of a task's checkbox, or a bullet or number)
// is under the pointer, or null.
export function grabZoneRow(editorRoot, element, x) {
  if (element?.tagName !== 'LI' || !editorRoot.contains(element)) return null;
  if (element.hasAttribute('data-checked')) {
    const label = element.querySelector(':scope > label');
    return label && x < label.getBoundingClientRect().left ? element : null;
  }
  return x < element.getBoundingClientRect().left ? element : null;
}

// The list item or task item that holds a row element: its position and node.
export function rowAt(editor, element) {
  if (!element?.isConnected || editor.isDestroyed) return null;
  let $pos;
  try {
    $pos = editor.state.doc.resolve(editor.view.posAtDOM(element, 0));
  } catch {
    return null;
  }
  for (let depth = $pos.depth; depth > 0; depth--) {
    const node = $pos.node(depth);
    if (node.type.name === 'listItem' || node.type.name === 'taskItem') return { pos: $pos.before(depth), node };
  }
  return null;
}

// A selector for an element inside a card's editor, by position only.
export function selectorPath(card, editorRoot, element) {
  const steps = [];
  for (let node = element; node && node !== editorRoot; node = node.parentElement) {
    steps.unshift(`:nth-child(${[...node.parentElement.children].indexOf(node) + 1})`);
  }
  return [`.note[data-id="${CSS.escape(card.dataset.id)}"] .ProseMirror`, ...steps].join(' > ');
}
