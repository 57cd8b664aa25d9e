// The settings view. The board calls these hooks; the bodies are filled in
// with the settings work.
import { openSettingsSection } from './board.js';

// Attaches the settings controls.
export function setupSettingsView() {}

// Takes the settings record answered at start-up.
export function applySettings(_settings) {}

// Opens (true) or closes (false) the view.
export function showSettings(open) {
  openSettingsSection(open);
}

// While the user records a new shortcut every key goes to the recorder.
export function isRecordingShortcut() {
  return false;
}

export function recordShortcutKey(_event) {}
