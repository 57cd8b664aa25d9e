// Accelerator text ("Alt+Cmd+KeyN": modifier names, then the physical key
// code, joined by "+") made from key events, and its display form. "Cmd" is
// the Command key on macOS and the Super key elsewhere.
import { isMac } from './keys.js';

const MODIFIER_KEYS = new Set(['Meta', 'Control', 'Alt', 'Shift', 'CapsLock', 'Fn', 'OS', 'AltGraph']);

// The accelerator that a key-down event gives, or null when the key is itself
// a modifier or lock key, or when no modifier other than Shift is held.
export function acceleratorFromEvent(event) {
  if (MODIFIER_KEYS.has(event.key)) return null;
  if (!event.metaKey && !event.ctrlKey && !event.altKey) return null;
  if (!event.code) return null;
  const pieces = [];
  if (event.ctrlKey) pieces.push('Ctrl');
  if (event.altKey) pieces.push('Alt');
  if (event.shiftKey) pieces.push('Shift');
  if (event.metaKey) pieces.push('Cmd');
  pieces.push(event.code);
  return pieces.join('+');
}

const MAC_MODIFIERS = { CTRL: '⌃', CONTROL: '⌃', ALT: '⌥', OPTION: '⌥', SHIFT: '⇧', CMD: '⌘', COMMAND: '⌘', SUPER: '⌘' };
const PC_MODIFIERS = { CTRL: 'Ctrl', CONTROL: 'Ctrl', ALT: 'Alt', OPTION: 'Alt', SHIFT: 'Shift', CMD: 'Super', COMMAND: 'Super', SUPER: 'Super' };

const COMMON_KEYS = {
  Space: 'Space', Escape: 'Esc',
  Comma: ',', Period: '.', Slash: '/', Semicolon: ';', Quote: "'", Backquote: '`',
  BracketLeft: '[', BracketRight: ']', Backslash: '\\', Minus: '-', Equal: '=',
};
const MAC_KEYS = {
  ...COMMON_KEYS, Enter: '↩', Backspace: '⌫', Tab: '⇥',
  ArrowUp: '↑', ArrowDown: '↓', ArrowLeft: '←', ArrowRight: '→',
};
const PC_KEYS = {
  ...COMMON_KEYS, Enter: 'Enter', Backspace: 'Backspace', Tab: 'Tab',
  ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
};

// "Alt+Cmd+KeyN" shows as ⌥⌘N on macOS and as Alt+Super+N elsewhere.
export function displayAccelerator(text, mac = isMac) {
  const pieces = text.split('+');
  const code = pieces.pop();
  const modifiers = mac ? MAC_MODIFIERS : PC_MODIFIERS;
  const keys = mac ? MAC_KEYS : PC_KEYS;
  const names = pieces.map((m) => modifiers[m.toUpperCase()] ?? m);
  const key = keys[code] ?? code.replace(/^(Key|Digit)/, '');
  return mac ? names.join('') + key : [...names, key].join('+');
}
