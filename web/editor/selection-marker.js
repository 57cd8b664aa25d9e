// The editor draws its own text selection: one mark per visual line in a
// layer just before the editable element (the browser's own is hidden).
import { Extension } from '@tiptap/core';
import { AllSelection, Plugin, Selection, TextSelection } from '@tiptap/pm/state';
import { isRow } from './rows.js';

function clipRects(textNode, range) {
  const part = document.createRange();
  part.setStart(textNode, textNode === range.startContainer ? range.startOffset : 0);
  part.setEnd(textNode, textNode === range.endContainer ? range.endOffset : textNode.length);
  return [...part.getClientRects()].filter((rect) => rect.width >= 1);
}

function overlap(a, b) {
  return Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
}

export function lineRects(view, from, to) {
  let range;
  try {
    const start = view.domAtPos(from);
    const end = view.domAtPos(to);
    range = document.createRange();
    range.setStart(start.node, start.offset);
    range.setEnd(end.node, end.offset);
  } catch {
    return [];
  }
  const root = range.commonAncestorContainer;
  const texts = [];
  if (root.nodeType === Node.TEXT_NODE) texts.push(root);
  else {
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    while (walker.nextNode()) if (range.intersectsNode(walker.currentNode)) texts.push(walker.currentNode);
  }
  const merged = [];
  for (const rect of texts.flatMap((text) => clipRects(text, range))) {
    const line = merged.find(
      (other) => overlap(other, rect) > Math.min(other.height, rect.height) / 2,
    );
    if (!line) {
      merged.push({ left: rect.left, right: rect.right, top: rect.top, bottom: rect.bottom, height: rect.height });
      continue;
    }
    line.left = Math.min(line.left, rect.left);
    line.right = Math.max(line.right, rect.right);
    line.top = Math.min(line.top, rect.top);
    line.bottom = Math.max(line.bottom, rect.bottom);
    line.height = line.bottom - line.top;
  }
  return merged
    .map((line) => ({ ...line, width: line.right - line.left }))
    .sort((a, b) => a.top - b.top);
}

function spansRows(doc, from, to) {
  let rows = 0;
  doc.nodesBetween(from, to, (node) => {
    if (rows > 1) return false;
    if (isRow(node)) rows++;
    return true;
  });
  return rows > 1;
}

function selectionRange(state) {
  const { selection, doc } = state;
  if (selection.empty) return null;
  if (selection instanceof AllSelection) {
    return { from: Selection.atStart(doc).from, to: Selection.atEnd(doc).to };
  }
  return selection instanceof TextSelection ? { from: selection.from, to: selection.to } : null;
}

function draw(view, layer) {
  if (!layer.isConnected && view.dom.parentNode) view.dom.before(layer);
  const range = selectionRange(view.state);
  // Typing with a caret draws nothing: the page is left untouched.
  if (!range && !layer.firstChild) return;
  layer.replaceChildren();
  if (!range || spansRows(view.state.doc, range.from, range.to)) return;
  const rects = lineRects(view, range.from, range.to);
  if (!rects.length) return;
  const origin = layer.getBoundingClientRect();
  rects.forEach((rect, index) => {
    const mark = document.createElement('div');
    mark.className = 'sel-mark';
    if (index === 0) mark.classList.add('sel-start');
    if (index === rects.length - 1) mark.classList.add('sel-end');
    Object.assign(mark.style, {
      left: `${rect.left - origin.left - 4}px`,
      top: `${rect.top - origin.top + 1}px`,
      width: `${rect.width + 8}px`,
      height: `${rect.height}px`,
    });
    layer.append(mark);
  });
}

export const SelectionMarker = Extension.create({
  name: 'selectionMarker',

  addProseMirrorPlugins() {
    return [
      new Plugin({
        view(view) {
          const layer = document.createElement('div');
          layer.className = 'sel-layer';
          layer.setAttribute('aria-hidden', 'true');
          draw(view, layer);
          return {
            update: () => draw(view, layer),
            destroy: () => layer.remove(),
          };
        },
      }),
    ];
  },
});
