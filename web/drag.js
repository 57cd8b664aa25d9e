// Dragging with the pointer: cards to a new place in their list or onto the
// other list's tab, and list rows inside a card or into another task card.
// Rows are never moved by touching the editor's own elements while dragging:
// a temporary style sheet slides them, and the document changes once, on drop.
import { Fragment } from '@tiptap/pm/model';
import { host } from './host.js';
import { reducedMotion } from './motion.js';
import { moveRows } from './editor/index.js';
import { cardOfElement, isSearchOpen, moveCardToList } from './board.js';

const SETTLE_MS = 180;
const ROW_EASING = 'cubic-bezier(0.2, 0.8, 0.2, 1)';
const editors = new WeakMap(); // card element → its editor
let showTab = () => {};

const $ = (id) => document.getElementById(id);
const clamp = (value, low, high) => Math.max(low, Math.min(value, high));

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
  const app = $('app');
  const barBottom = $('bar').getBoundingClientRect().bottom;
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

// ---- Card reordering ----------------------------------------------------------

// The top of an element's layout box, ignoring any transform on it.
function layoutTop(element) {
  const parent = element.offsetParent;
  return parent.getBoundingClientRect().top + parent.clientTop + element.offsetTop - parent.scrollTop;
}

// Moves an element in the DOM and lets its transform transition carry it
// from where it was shown to its new place.
function slide(element, relocate) {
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

// ---- Moving rows between cards --------------------------------------------------

// Moves the block of rows into the target card at its index. The source list
// never becomes empty, and a target whose only task is blank takes the rows
// in its place. Answers whether rows moved.
export function moveRowsToCard(source, rows, first, last, target) {
  const a = rowAt(source, rows[first]);
  const b = rowAt(source, rows[last]);
  if (!a || !b) return false;
  const from = a.pos;
  const to = b.pos + b.node.nodeSize;
  const sourceDoc = source.state.doc;
  const { schema } = target.editor;
  const copied = [];
  sourceDoc.slice(from, to).content.forEach((node) => copied.push(schema.nodeFromJSON(node.toJSON())));
  const nodes = Fragment.fromArray(copied);

  const targetState = target.editor.state;
  const list = targetState.doc.firstChild;
  if (!list) return false;
  const contentStart = 1;
  const contentEnd = 1 + list.content.size;
  const tr = targetState.tr;
  if (list.childCount === 1 && !list.firstChild.textContent.trim()) {
    tr.replaceWith(contentStart, contentEnd, nodes);
  } else {
    let at = contentStart;
    for (let i = 0; i < Math.min(target.index, list.childCount); i++) at += list.child(i).nodeSize;
    tr.insert(at, nodes);
  }
  if (!tr.docChanged) return false;
  target.editor.view.dispatch(tr.setMeta('addToHistory', false));

  const $from = sourceDoc.resolve(from);
  const sourceTr = source.state.tr;
  if (from === $from.start() && to === $from.end()) {
    const { taskItem, paragraph } = source.schema.nodes;
    sourceTr.replaceWith(from, to, taskItem.create({ checked: false }, paragraph.create()));
  } else {
    sourceTr.delete(from, to);
  }
  source.view.dispatch(sourceTr.setMeta('addToHistory', false));
  return true;
}

export function showCountUp(card, count) {
  const head = card.querySelector('.card-head');
  const title = head.querySelector('.card-title');
  const label = document.createElement('span');
  label.className = 'count-up';
  label.textContent = `+${count}`;
  const headBox = head.getBoundingClientRect();
  const titleBox = title.getBoundingClientRect();
  Object.assign(label.style, {
    left: `${titleBox.right - headBox.left + 6}px`,
    top: `${titleBox.top - headBox.top}px`,
    height: `${titleBox.height}px`,
  });
  title.after(label);
  const frames = reducedMotion()
    ? [{ opacity: 1 }, { opacity: 1 }]
    : [
      { opacity: 0, transform: 'scale(0.5)' },
      { opacity: 1, transform: 'scale(1.2)', offset: 0.1 },
      { opacity: 1, transform: 'scale(1)', offset: 0.18 },
      { opacity: 1, transform: 'scale(1)', offset: 0.78 },
      { opacity: 0, transform: 'scale(1)' },
    ];
  const animation = label.animate(frames, { duration: 1900, delay: 350, easing: 'ease-out', fill: 'backwards' });
  animation.finished.catch(() => {}).then(() => label.remove());
}

// ---- Row drags -------------------------------------------------------------------

function rowRule(selector, declarations) {
  return `${selector} { ${declarations.join('; ')} }`;
}

function makeGhost(card, rows, first, last, box, origin) {
  const ghost = document.createElement('div');
  ghost.className = card.className;
  ghost.classList.remove('grab-marker', 'palette-open', 'lifted', 'drop-into');
  ghost.classList.add('task-ghost');
  if (card.dataset.color) ghost.dataset.color = card.dataset.color;
  const content = document.createElement('div');
  content.className = 'ProseMirror';
  const list = document.createElement('ul');
  list.dataset.type = 'taskList';
  for (const row of rows.slice(first, last + 1)) {
    const copy = row.cloneNode(true);
    copy.classList.remove('row-selected', 'row-current');
    const boxes = row.querySelectorAll('input[type="checkbox"]');
    copy.querySelectorAll('input[type="checkbox"]').forEach((input, i) => { input.checked = boxes[i]?.checked ?? false; });
    list.append(copy);
  }
  content.append(list);
  ghost.append(content);
  Object.assign(ghost.style, {
    left: `${box.left}px`,
    width: `${box.width}px`,
    transformOrigin: `${origin.x}px ${origin.y}px`,
  });
  document.body.append(ghost);
  return ghost;
}

function rowDrag(event, card, editor, row) {
  const root = editor.view.dom;
  const list = row.parentElement;
  const rows = [...list.children];
  let first = rows.indexOf(row);
  let last = first;
  if (row.classList.contains('row-selected')) {
    while (first > 0 && rows[first - 1].classList.contains('row-selected')) first--;
    while (last < rows.length - 1 && rows[last + 1].classList.contains('row-selected')) last++;
  }
  const count = last - first + 1;
  const crossCard = row.hasAttribute('data-checked') && card.classList.contains('tasks');
  const app = $('app');
  const pressX = event.clientX;
  const pressY = event.clientY;
  const cardBoxAtPress = card.getBoundingClientRect();

  let listPath;
  let boxes;
  let blockHeight;
  let start;
  let grabOffset;
  let sheet;
  let targetIndex = first;
  let ghost = null;
  let receiver = null;
  let hoveredTab = null;
  let tabTimer = 0;

  const rowSelector = (i) => `${listPath} > :nth-child(${i + 1})`;

  function render(offset, settling) {
    const rules = rows.map((_, i) => {
      const slideRule = `transition: translate .18s ${ROW_EASING}, scale .18s ${ROW_EASING}`;
      if (i >= first && i <= last) {
        if (ghost) return rowRule(rowSelector(i), [slideRule, 'opacity: .3']);
        return rowRule(rowSelector(i), [
          settling ? slideRule : `transition: scale .18s ${ROW_EASING}`,
          'position: relative', 'z-index: 3', 'background: var(--card)',
          'box-shadow: inset 0 0 0 1px var(--tone, var(--accent))', 'border-radius: 6px',
          `translate: 0 ${offset}px`, `scale: ${settling ? 1 : 0.97}`,
        ]);
      }
      if (i < first && i >= targetIndex) return rowRule(rowSelector(i), [slideRule, `translate: 0 ${blockHeight}px`]);
      if (i > last && i - count < targetIndex) return rowRule(rowSelector(i), [slideRule, `translate: 0 ${-blockHeight}px`]);
      return rowRule(rowSelector(i), [slideRule]);
    });
    sheet.textContent = rules.join('\n');
  }

  function clearHoveredTab() {
    clearTimeout(tabTimer);
    hoveredTab = null;
  }

  function clearReceiver() {
    if (!receiver) return;
    receiver.style.remove();
    receiver.zone?.remove();
    const body = receiver.card.querySelector('.note-body');
    if (body) body.style.paddingBottom = '';
    receiver.card.classList.remove('drop-into');
    receiver = null;
  }

  function takeReceiver(other, under, y) {
    if (receiver?.card !== other) {
      clearReceiver();
      const otherEditor = editors.get(other);
      if (!otherEditor || otherEditor.isDestroyed) return;
      const otherRoot = otherEditor.view.dom;
      const otherList = otherRoot.firstElementChild;
      if (otherList?.tagName !== 'UL') return;
      const style = document.createElement('style');
      document.head.append(style);
      receiver = {
        card: other,
        editor: otherEditor,
        rows: [...otherList.children],
        index: -1,
        style,
        sel: selectorPath(other, otherRoot, otherList),
        zone: null,
      };
      if (other.classList.contains('collapsed')) {
        other.classList.add('drop-into');
      } else {
        const body = other.querySelector('.note-body');
        receiver.boxes = receiver.rows.map((r) => r.getBoundingClientRect());
        receiver.bodyTop = body.getBoundingClientRect().top;
        body.style.paddingBottom = `${blockHeight}px`;
        const zone = document.createElement('div');
        zone.className = 'drop-zone';
        zone.style.height = `${blockHeight}px`;
        body.prepend(zone);
        receiver.zone = zone;
      }
    }
    const collapsed = other.classList.contains('collapsed');
    const index = collapsed || under.closest('.card-head')
      ? 0
      : receiver.boxes.filter((b) => b.top + b.height / 2 < y).length;
    if (index === receiver.index) return;
    receiver.index = index;
    if (!receiver.zone) return;
    const { boxes: rowBoxes, bodyTop, zone } = receiver;
    const at = index < rowBoxes.length ? rowBoxes[index].top : rowBoxes.at(-1)?.bottom ?? bodyTop;
    zone.style.transform = `translateY(${at - bodyTop}px)`;
    if (!zone.classList.contains('placed')) {
      void zone.offsetHeight;
      zone.classList.add('placed');
    }
    receiver.style.textContent = receiver.rows.map((_, i) => rowRule(`${receiver.sel} > :nth-child(${i + 1})`, [
      `transition: translate .18s ${ROW_EASING}`,
      i >= index ? `translate: 0 ${blockHeight}px` : 'translate: none',
    ])).join('\n');
  }

  function moveOutside(y, x) {
    const under = document.elementFromPoint(x, y);
    const tab = under?.closest('.tab');
    if (tab && !tab.classList.contains('active')) {
      if (tab !== hoveredTab) {
        clearHoveredTab();
        hoveredTab = tab;
        tabTimer = setTimeout(() => showTab(tab), 1000);
      }
    } else {
      clearHoveredTab();
    }
    const box = card.getBoundingClientRect();
    const inside = x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
    if (!inside && !ghost) {
      ghost = makeGhost(card, rows, first, last, box, { x: pressX - box.left, y: grabOffset });
      targetIndex = first;
      render(0, false);
    } else if (inside && ghost) {
      ghost.remove();
      ghost = null;
      clearReceiver();
    }
    if (!ghost) return false;
    const overBar = Boolean(under?.closest('#bar'));
    ghost.classList.toggle('over-target', overBar);
    ghost.style.top = `${y - grabOffset}px`;
    ghost.style.left = `${overBar ? x - (pressX - cardBoxAtPress.left) : box.left}px`;
    const other = under?.closest('.card.note.tasks');
    if (other && other !== card) takeReceiver(other, under, y);
    else clearReceiver();
    const color = (receiver?.card ?? card).dataset.color;
    if (color) ghost.dataset.color = color;
    else delete ghost.dataset.color;
    return true;
  }

  function settleOffset() {
    if (targetIndex > first) return boxes[last + targetIndex - first].bottom - boxes[last].bottom;
    if (targetIndex < first) return boxes[targetIndex].top - boxes[first].top;
    return 0;
  }

  function dropInside() {
    render(settleOffset(), true);
    const index = targetIndex;
    setTimeout(() => {
      const a = rowAt(editor, rows[first]);
      const b = rowAt(editor, rows[last]);
      let to = null;
      if (index < first) to = rowAt(editor, rows[index])?.pos;
      else if (index > first) {
        const below = rowAt(editor, rows[last + index - first]);
        to = below && below.pos + below.node.nodeSize;
      }
      sheet.remove();
      if (a && b && to != null) moveRows(editor, a.pos, b.pos + b.node.nodeSize, to, count > 1);
    }, reducedMotion() ? 0 : SETTLE_MS);
  }

  trackDrag(event, 4, {
    start() {
      listPath = selectorPath(card, root, list);
      boxes = rows.map((r) => r.getBoundingClientRect());
      const gap = rows.length > 1 ? boxes[1].top - boxes[0].bottom : 0;
      blockHeight = boxes[last].bottom - boxes[first].top + gap;
      start = pressY + app.scrollTop;
      grabOffset = pressY - boxes[first].top;
      sheet = document.createElement('style');
      document.head.append(sheet);
      render(0, false);
    },
    move(y, x) {
      if (crossCard && moveOutside(y, x)) return;
      const offset = clamp(y + app.scrollTop - start, boxes[0].top - boxes[first].top, boxes.at(-1).bottom - boxes[last].bottom);
      const top = boxes[first].top + offset;
      const bottom = boxes[last].bottom + offset;
      const centre = (b) => b.top + b.height / 2;
      targetIndex = boxes.slice(0, first).filter((b) => centre(b) <= top).length
        + boxes.slice(last + 1).filter((b) => centre(b) < bottom).length;
      render(offset, false);
    },
    end() {
      if (!ghost) {
        dropInside();
        return;
      }
      clearHoveredTab();
      const leaving = ghost;
      ghost = null;
      if (reducedMotion()) leaving.remove();
      else leaving.animate([{ opacity: 1 }, { opacity: 0 }], { duration: 140 }).finished.catch(() => {}).then(() => leaving.remove());
      sheet.remove();
      const into = receiver;
      clearReceiver();
      if (into && into.index >= 0 && moveRowsToCard(editor, rows, first, last, into)) showCountUp(into.card, count);
    },
  }, false, true);
}

export function attachRowDrag({ el: card, editor }) {
  editors.set(card, editor);
  const root = editor.view.dom;
  root.addEventListener('mousemove', (event) => {
    card.classList.toggle('grab-marker', Boolean(grabZoneRow(root, event.target, event.clientX)));
  });
  root.addEventListener('mouseleave', () => card.classList.remove('grab-marker'));
  root.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    const row = grabZoneRow(root, event.target, event.clientX);
    if (!row || !rowAt(editor, row)) return;
    event.preventDefault();
    rowDrag(event, card, editor, row);
  });
}

// ---- Wiring --------------------------------------------------------------------------

// The board's hook for a row drag that rests over a tab.
export function setShowTab(hook) {
  showTab = hook;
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
      if (isSearchOpen() || y > $('bar').getBoundingClientRect().bottom + 16) return null;
      return document.querySelector(`.tab:not([data-list="${list}"])`);
    },
    onDropOnto: (element, tab) => {
      const card = cardOfElement(element);
      if (card) moveCardToList(card, tab.dataset.list);
    },
  });
}
