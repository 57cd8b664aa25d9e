// Dragging cards: to a new place in their list, or onto the other list's tab.
import { host } from '../../host.js';
import { reducedMotion } from '../../motion.js';
import { cardOfElement, dom } from '../../views/page.js';
import { isSearchOpen } from '../../views/search.js';
import { moveCardToList } from '../../views/board.js';
import { trackDrag, isCardGrabZone } from './track.js';

// The top of an element's layout box, ignoring any transform on it.
function layoutTop(element) {
  const parent = element.offsetParent;
  return parent.getBoundingClientRect().top + parent.clientTop + element.offsetTop - parent.scrollTop;
}

// Moves an element in the DOM and lets its transform transition carry it
// from where it was shown to its new place.
export function slide(element, relocate) {
  const before = element.getBoundingClientRect().top;
  relocate();
  const delta = before - layoutTop(element);
  if (!delta) return;
  element.style.transition = 'none';
  element.style.transform = `translateY(${delta}px)`;
  void element.offsetHeight;
  element.style.transition = '';
  element.style.transform = '';
}

function clearCardDrag(card) {
  card.classList.remove('lifted', 'over-target');
  for (const property of ['position', 'left', 'top', 'width', 'transform-origin', 'translate']) {
    card.style.removeProperty(property);
  }
}

async function play(element, frames, options) {
  if (reducedMotion()) return null;
  const animation = element.animate(frames, { ...options, fill: 'forwards' });
  await animation.finished.catch(() => {});
  return animation;
}

export function makeReorderable(container, handle, { enabled, onReorder, dropTargetAt, onDropOnto }) {
  container.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    const grip = event.target.closest(handle);
    if (!grip || !container.contains(grip) || enabled?.(event) === false) return;
    const card = [...container.children].find((child) => child.contains(grip));
    if (!card) return;
    const origin = card.getBoundingClientRect();
    const grab = { x: event.clientX - origin.left, y: event.clientY - origin.top };
    const snapshot = [...container.children];
    const slot = document.createElement('div');
    slot.className = 'drop-slot';
    let target = null;

    const neighbour = (forward) => {
      let node = forward ? slot.nextElementSibling : slot.previousElementSibling;
      while (node === card) node = forward ? node.nextElementSibling : node.previousElementSibling;
      return node;
    };
    const centre = (element) => layoutTop(element) + element.offsetHeight / 2;

    trackDrag(event, 6, {
      start() {
        getSelection()?.removeAllRanges();
        slot.style.height = `${origin.height}px`;
        card.before(slot);
        Object.assign(card.style, {
          position: 'fixed',
          left: `${origin.left}px`,
          top: `${origin.top}px`,
          width: `${origin.width}px`,
          transformOrigin: `${grab.x}px ${grab.y}px`,
          translate: '0px 0px',
        });
        card.classList.add('lifted');
        document.body.append(card);
      },
      move(y, x) {
        const next = dropTargetAt?.(x, y) ?? null;
        if (next !== target) {
          target?.classList.remove('drop-target');
          next?.classList.add('drop-target');
          target = next;
          card.classList.toggle('over-target', Boolean(target));
          slot.classList.toggle('collapsed', Boolean(target));
        }
        const dx = target ? x - grab.x - origin.left : 0;
        card.style.translate = `${dx}px ${y - grab.y - origin.top}px`;
        if (target) return;
        const top = y - grab.y;
        const bottom = top + origin.height;
        for (let guard = container.children.length; guard > 0; guard--) {
          const before = neighbour(false);
          const after = neighbour(true);
          if (before && top < centre(before)) slide(before, () => slot.after(before));
          else if (after && bottom > centre(after)) slide(after, () => slot.before(after));
          else break;
        }
      },
      async end() {
        const finish = (animation) => {
          slot.replaceWith(card);
          clearCardDrag(card);
          animation?.cancel();
        };
        if (!card.isConnected) {
          target?.classList.remove('drop-target');
          slot.remove();
          clearCardDrag(card);
          return;
        }
        const style = getComputedStyle(card);
        const from = { translate: card.style.translate, scale: style.scale, opacity: style.opacity };
        if (target) {
          const tab = target;
          tab.classList.remove('drop-target');
          const box = tab.getBoundingClientRect();
          const to = {
            translate: `${box.left + box.width / 2 - grab.x - origin.left}px ${box.top + box.height / 2 - grab.y - origin.top}px`,
            scale: 0.05,
            opacity: 0,
          };
          tab.classList.add('received');
          setTimeout(() => tab.classList.remove('received'), 500);
          const animation = await play(card, [from, to], { duration: 300, easing: 'cubic-bezier(0.55, 0, 0.75, 0.2)' });
          finish(animation);
          onDropOnto(card, tab);
          return;
        }
        const place = slot.getBoundingClientRect();
        const to = { translate: `${place.left - origin.left}px ${place.top - origin.top}px`, scale: 1, opacity: 1 };
        const animation = await play(card, [from, to], { duration: 220, easing: 'cubic-bezier(0.2, 0.9, 0.3, 1.15)' });
        finish(animation);
        const order = [...container.children];
        if (order.length !== snapshot.length || order.some((child, i) => child !== snapshot[i])) onReorder();
      },
    }, true, true);
  });
}

// Makes a list container's cards reorderable by their grab zones.
export function attachListReorder(container, list) {
  makeReorderable(container, '.card-head', {
    enabled: (event) => !isSearchOpen() && isCardGrabZone(event.target, event.clientX),
    onReorder: () => {
      const ids = [...container.children].map((child) => child.dataset.id);
      host.setOrder(list, ids).catch((error) => console.error('reorder failed', error));
    },
    dropTargetAt: (x, y) => {
      if (isSearchOpen() || y > dom.bar.getBoundingClientRect().bottom + 16) return null;
      return document.querySelector(`.tab:not([data-list="${list}"])`);
    },
    onDropOnto: (element, tab) => {
      const card = cardOfElement(element);
      if (card) moveCardToList(card, tab.dataset.list);
    },
  });
}
