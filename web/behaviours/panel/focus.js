// Keyboard focus of the panel window: the page's look while it is not
// focused, and what losing focus does to selections and unsaved cards.
import { host } from '../../host.js';
import { setWindowFocused, windowFocused } from '../../editor/index.js';
import { allCards } from '../../cards/records.js';
import { flushSaves } from '../../cards/saving.js';
import { cancelRecording } from '../../views/settings-view.js';
import { clearHover } from './hover.js';

// Editors redraw their focus-dependent highlights themselves, on their own
// focus events and when the window's focus changes (setWindowFocused).
function refreshFocusLook() {
  document.body.classList.toggle('inactive', !windowFocused());
}

function collapseToEnd(editor) {
  const { state } = editor;
  if (state.selection.empty) return;
  editor.commands.setTextSelection(state.selection.to);
}

function focusChanged(focused) {
  if (!focused) {
    for (const { liveEditor } of allCards()) if (liveEditor && !liveEditor.isDestroyed) collapseToEnd(liveEditor);
    for (const head of document.querySelectorAll('.card-head.selected')) head.classList.remove('selected');
    const selection = getSelection();
    if (selection && !selection.isCollapsed && selection.anchorNode?.parentElement?.closest('.card-title')) {
      selection.collapseToEnd();
    }
  } else {
    clearHover();
  }
  setWindowFocused(focused);
  refreshFocusLook();
}

export function setupFocusTracking() {
  addEventListener('blur', () => {
    cancelRecording();
    flushSaves();
    focusChanged(false);
  });
  addEventListener('focus', () => focusChanged(true));
  host.onFocusChanged((focused) => focusChanged(Boolean(focused)));
  document.addEventListener('focusin', refreshFocusLook);
  document.addEventListener('focusout', () => setTimeout(refreshFocusLook, 0));
  refreshFocusLook();
}
