// Whether the panel window has keyboard focus. Editors show the current row
// only while it does; a change makes every editor redraw its decorations.

let focused = typeof document !== 'undefined' && document.hasFocus();
const views = new Set();

export const windowFocused = () => focused;

// Answers whether the value changed.
export function setWindowFocused(value) {
  if (value === focused) return false;
  focused = value;
  for (const view of views) view.dispatch(view.state.tr.setMeta('redraw', true));
  return true;
}

export function trackView(view) {
  views.add(view);
  return () => views.delete(view);
}
