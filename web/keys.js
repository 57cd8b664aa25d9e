// The page's own shortcuts: ⌘ is Command on macOS and Control elsewhere, and
// hints name the keys the way the platform does.

export const isMac = /Mac|iPhone|iPad/.test(globalThis.navigator?.platform ?? '');

export function commandKey(event) {
  return isMac ? event.metaKey : event.ctrlKey;
}

export function keyHint(text) {
  if (isMac) return text;
  return text.replace(/⌘/g, 'Ctrl+').replace(/⌥/g, 'Alt+').replace(/⇧/g, 'Shift+');
}

// Rewrites the tooltips written in the page's markup for this platform.
export function localizeKeyHints(root) {
  for (const element of root.querySelectorAll('[title], [data-tip]')) {
    if (element.title) element.title = keyHint(element.title);
    if (element.dataset.tip) element.dataset.tip = keyHint(element.dataset.tip);
  }
}
