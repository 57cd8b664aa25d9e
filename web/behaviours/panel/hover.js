// Hover looks and the cursor while the panel is not the focused window: the
// host sends the pointer's position over the panel (`native-hover`), and the
// page marks what lies under it and tells the host which cursor to show.
import { host } from '../../host.js';
import { windowFocused } from '../../editor/index.js';
import { isCardGrabZone, grabZoneRow, selectorPath } from '../drag/track.js';

const root = document.documentElement;
const hoverStyle = document.createElement('style');
let hoverRules = null;
let baseHoverText = '';
let lastCursor = null;

// Splits a selector list at its top-level commas.
function splitSelectors(text) {
  const parts = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '(' || c === '[') depth++;
    else if (c === ')' || c === ']') depth--;
    else if (c === ',' && depth === 0) {
      parts.push(text.slice(start, i).trim());
      start = i + 1;
    }
  }
  parts.push(text.slice(start).trim());
  return parts;
}

function collectHoverRules(rules, media, into) {
  for (const rule of rules) {
    if (rule instanceof CSSMediaRule) {
      collectHoverRules(rule.cssRules, rule.conditionText, into);
    } else if (rule instanceof CSSStyleRule && rule.selectorText.includes(':hover')) {
      const selectors = splitSelectors(rule.selectorText).filter((s) => s.includes(':hover'));
      into.push({ selectors, css: rule.style.cssText, media });
    }
  }
}

const withMedia = (text, media) => (media ? `@media ${media} { ${text} }` : text);

function ensureHoverRules() {
  if (hoverRules) return;
  hoverRules = [];
  for (const sheet of document.styleSheets) {
    if (sheet.ownerNode === hoverStyle) continue;
    let rules;
    try {
      rules = sheet.cssRules;
    } catch {
      continue;
    }
    collectHoverRules(rules, null, hoverRules);
  }
  baseHoverText = hoverRules.map(({ selectors, css, media }) =>
    withMedia(`${selectors.map((s) => s.replaceAll(':hover', '.is-hover')).join(', ')} { ${css} }`, media)).join('\n');
}

export function clearHover() {
  for (const element of document.querySelectorAll('.is-hover')) element.classList.remove('is-hover');
  hoverStyle.textContent = '';
}

// Rules that give the hovered element inside an editor its hover look: the
// editor owns its elements, so they are addressed by path, never marked.
function editorHoverRules(element, editorRoot) {
  const card = editorRoot.closest('.card.note[data-id]');
  if (!card) return [];
  const extra = [];
  for (let node = element; node && node !== editorRoot; node = node.parentElement) {
    const path = selectorPath(card, editorRoot, node);
    for (const { selectors, css, media } of hoverRules) {
      const hit = selectors.some((selector) => {
        if (/[\s>+~]/.test(selector.slice(selector.lastIndexOf(':hover')))) return false;
        try {
          return node.matches(selector.replaceAll(':hover', ''));
        } catch {
          return false;
        }
      });
      if (hit) extra.push(withMedia(`${path} { ${css} }`, media));
    }
  }
  return extra;
}

function markHover(element) {
  const editorRoot = element.closest('.ProseMirror');
  const start = editorRoot ? editorRoot.parentElement : element;
  for (let node = start; node && node !== document.body && node !== root; node = node.parentElement) {
    node.classList.add('is-hover');
  }
  const lines = [baseHoverText];
  if (editorRoot) lines.push(...editorHoverRules(element, editorRoot));
  hoverStyle.textContent = lines.join('\n');
}

function cursorFor(element, x) {
  if (!element) return 'default';
  if (isCardGrabZone(element, x)) return 'grab';
  const editorRoot = element.closest('.ProseMirror');
  if (editorRoot && grabZoneRow(editorRoot, element, x)) return 'grab';
  const cursor = getComputedStyle(element).cursor;
  if (cursor !== 'auto') return cursor;
  return element.isContentEditable || element.matches('input, textarea') ? 'text' : 'default';
}

function nativeHover(position) {
  clearHover();
  if (!Array.isArray(position) || windowFocused()) {
    lastCursor = null;
    return;
  }
  ensureHoverRules();
  const [x, y] = position;
  const element = document.elementFromPoint(x, y);
  if (element) markHover(element);
  const cursor = cursorFor(element, x);
  if (cursor !== lastCursor) {
    lastCursor = cursor;
    host.setCursor(cursor);
  }
}

export function setupHoverEmulation() {
  document.head.append(hoverStyle);
  host.onNativeHover(nativeHover);
}
