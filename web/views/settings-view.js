// The settings view: a card that replaces the lists while it is open. It
// records the global shortcut, picks the theme, switches launch at login,
// opens the notes folder and resets everything. It keeps the page's copy of
// the settings record.
import { host } from '../host.js';
import { announce } from '../announce.js';
import { icons } from '../icons.js';
import { acceleratorFromEvent, displayAccelerator } from '../accelerator.js';
import { onSettingsToggled } from './board.js';

export const settingsState = { shortcut: '', theme: 'system', offsetX: 0, zoom: 1 };

let recording = false;
let section;
let shortcutButton;
let shortcutHint;
let defaultHint = '';
let autostart;
// Brings the bar and the panel home after a reset (given at start-up).
let returnHome = () => {};

const $ = (id) => document.getElementById(id);

const ROWS = `
<div class="row">
  <div><span class="label" id="shortcut-label">Global shortcut</span><span class="hint" id="shortcut-hint">Show or hide the app from anywhere</span></div>
  <button type="button" id="shortcut" class="pill" aria-labelledby="shortcut-label shortcut" aria-describedby="shortcut-hint"></button>
</div>
<div class="row">
  <span class="label">Theme</span>
  <div id="theme" class="segmented" role="radiogroup" aria-label="Theme">
    <button type="button" role="radio" data-theme="system" aria-label="System" aria-checked="false">${icons.system}</button>
    <button type="button" role="radio" data-theme="light" aria-label="Light" aria-checked="false">${icons.light}</button>
    <button type="button" role="radio" data-theme="dark" aria-label="Dark" aria-checked="false">${icons.dark}</button>
  </div>
</div>
<div class="row">
  <span class="label">Launch at login</span>
  <label class="switch"><input type="checkbox" id="autostart" aria-label="Launch at login"><span></span></label>
</div>
<div class="row">
  <div><span class="label">Notes folder</span><span class="hint" id="folder-hint">Each card is a plain .md file</span></div>
  <button type="button" id="open-folder" class="pill" aria-label="Open notes folder" aria-describedby="folder-hint">Open</button>
</div>
<div class="row">
  <div><span class="label">Formatting</span><span class="hint">Only bold, italic and links are supported</span></div>
</div>
<div class="row">
  <span class="label">Reset all settings</span>
  <button type="button" id="reset" class="pill" aria-label="Reset all settings">Reset</button>
</div>`;

export const isRecordingShortcut = () => recording;

function showShortcut() {
  shortcutButton.textContent = settingsState.shortcut ? displayAccelerator(settingsState.shortcut) : 'Set…';
}

// The chosen theme's button is the group's one stop of the Tab key.
function showThemeMarks() {
  const buttons = [...document.querySelectorAll('#theme [data-theme]')];
  const chosen = buttons.find((button) => button.dataset.theme === settingsState.theme) ?? buttons[0];
  for (const button of buttons) {
    button.setAttribute('aria-checked', String(button.dataset.theme === settingsState.theme));
    button.tabIndex = button === chosen ? 0 : -1;
  }
}

// The arrow keys choose the previous or next theme, as in any radio group.
function themeKeyDown(event) {
  const buttons = [...section.querySelectorAll('#theme [data-theme]')];
  const at = buttons.indexOf(event.target);
  const step = { ArrowLeft: -1, ArrowUp: -1, ArrowRight: 1, ArrowDown: 1 }[event.key];
  if (at < 0 || !step || event.ctrlKey || event.metaKey || event.altKey) return;
  event.preventDefault();
  const next = buttons[(at + step + buttons.length) % buttons.length];
  next.focus();
  chooseTheme(next.dataset.theme);
}

// Takes a settings record from the host and shows it.
export function applySettings(record) {
  Object.assign(settingsState, record);
  showShortcut();
  showThemeMarks();
}

// The board opens and closes the view; opening shows the login item's state,
// closing ends a shortcut recording.
function settingsToggled(open) {
  if (!open && recording) cancelRecording();
  if (open) host.getAutostart().then((enabled) => { autostart.checked = Boolean(enabled); }, () => {});
}

// ---- Recording a shortcut ----------------------------------------------

function startRecording() {
  recording = true;
  shortcutButton.textContent = 'Press keys…';
  shortcutButton.classList.add('recording');
  shortcutHint.textContent = 'Esc to cancel';
  shortcutHint.classList.remove('error');
  announce('Press the new shortcut, or Esc to cancel');
  host.suspendShortcut(true).catch(() => {});
}

async function endRecording(accelerator) {
  recording = false;
  shortcutButton.classList.remove('recording');
  shortcutHint.textContent = defaultHint;
  try {
    if (accelerator) Object.assign(settingsState, await host.setShortcut(accelerator));
    else await host.suspendShortcut(false);
  } catch (error) {
    const shown = accelerator ? displayAccelerator(accelerator) : '';
    shortcutHint.textContent = `Couldn't use ${shown}: ${typeof error === 'string' ? error : error?.message}`;
    shortcutHint.classList.add('error');
    host.suspendShortcut(false).catch(() => {});
    showShortcut();
    announce(shortcutHint.textContent);
    return;
  }
  showShortcut();
  announce(accelerator ? `Shortcut set to ${shortcutButton.textContent}` : 'Shortcut unchanged');
}

export function cancelRecording() {
  if (recording) endRecording(null);
}

// The page-wide key handler hands every key-down here while recording.
export function recordShortcutKey(event) {
  if (event.isComposing) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  if (event.key === 'Escape') {
    endRecording(null);
    return;
  }
  const accelerator = acceleratorFromEvent(event);
  if (accelerator) endRecording(accelerator);
}

// ---- The other rows ----------------------------------------------------------

async function chooseTheme(theme) {
  settingsState.theme = theme;
  showThemeMarks();
  try {
    Object.assign(settingsState, await host.setTheme(theme));
  } catch (error) {
    console.error('theme failed', error);
  }
  showThemeMarks();
}

async function reset() {
  const from = settingsState.offsetX;
  let record;
  try {
    record = await host.resetSettings();
  } catch (error) {
    console.error('reset failed', error);
    return;
  }
  applySettings(record);
  autostart.checked = false;
  host.setAutostart(false).catch(() => {});
  returnHome(from);
  announce('Settings reset');
}

export function setupSettingsView({ returnHome: home }) {
  returnHome = home;
  onSettingsToggled(settingsToggled);
  section = $('settings');
  if (!section.querySelector('.row')) section.insertAdjacentHTML('beforeend', ROWS);
  shortcutButton = $('shortcut');
  shortcutHint = $('shortcut-hint');
  defaultHint = shortcutHint.textContent;
  autostart = $('autostart');
  showShortcut();
  showThemeMarks();

  shortcutButton.addEventListener('click', () => (recording ? cancelRecording() : startRecording()));
  for (const button of section.querySelectorAll('#theme [data-theme]')) {
    button.addEventListener('click', () => chooseTheme(button.dataset.theme));
  }
  $('theme').addEventListener('keydown', themeKeyDown);
  autostart.addEventListener('change', () => host.setAutostart(autostart.checked).catch(() => {}));
  $('open-folder').addEventListener('click', () => host.openNotesFolder().catch(() => {}));
  $('reset').addEventListener('click', reset);
}
