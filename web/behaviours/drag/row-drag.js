// Dragging list rows: inside their card, or, for tasks, into another task
// card. Rows are never moved by touching the editor's own elements while
// dragging: a temporary style sheet slides them, and the document changes
// once, on drop.
import { Fragment } from '@tiptap/pm/model';
import { reducedMotion } from '../../motion.js';
import { clamp } from '../../placement.js';
import { moveRows } from '../../editor/index.js';
import { dom } from '../../views/page.js';
import { trackDrag, grabZoneRow, rowAt, selectorPath } from './track.js';

const SETTLE_MS = 180;
const ROW_EASING = 'cubic-bezier(0.2, 0.8, 0.2, 1)';
const editors = new WeakMap(); // card element → its editor
// Shows the list of a tab that a dragged task rests over (given at start-up).
let showTab = () => {};

export function setupRowDrag({ showTab: show }) {
  showTab = show;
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
  const { app } = dom;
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
