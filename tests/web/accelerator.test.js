import { test } from 'node:test';
import assert from 'node:assert/strict';
import { acceleratorFromEvent, displayAccelerator } from '../../web/accelerator.js';

const key = (code, key, mods = '') => ({
  code, key,
  ctrlKey: mods.includes('ctrl'), altKey: mods.includes('alt'),
  shiftKey: mods.includes('shift'), metaKey: mods.includes('meta'),
});

test('accelerator text from key events', () => {
  const cases = [
    [key('KeyN', 'n', 'alt meta'), 'Alt+Cmd+KeyN'],
    [key('KeyK', 'K', 'meta shift alt ctrl'), 'Ctrl+Alt+Shift+Cmd+KeyK'],
    [key('Comma', ',', 'meta'), 'Cmd+Comma'],
    [key('Digit5', '%', 'ctrl shift'), 'Ctrl+Shift+Digit5'],
    [key('Space', ' ', 'ctrl'), 'Ctrl+Space'],
    // Keys give their physical code, whatever the layout prints on them.
    [key('KeyZ', 'y', 'alt'), 'Alt+KeyZ'],
    // Nothing yet: a key alone, Shift alone, or a modifier or lock key.
    [key('KeyN', 'n'), null],
    [key('KeyN', 'N', 'shift'), null],
    [key('AltLeft', 'Alt', 'alt'), null],
    [key('MetaLeft', 'Meta', 'meta alt'), null],
    [key('ControlLeft', 'Control', 'ctrl'), null],
    [key('ShiftLeft', 'Shift', 'shift meta'), null],
    [key('CapsLock', 'CapsLock', 'meta'), null],
  ];
  for (const [event, expected] of cases) {
    assert.equal(acceleratorFromEvent(event), expected, JSON.stringify(event));
  }
});

test('display form on macOS and elsewhere', () => {
  const cases = [
    ['Alt+Cmd+KeyN', '⌥⌘N', 'Alt+Super+N'],
    ['Ctrl+Alt+Shift+Cmd+KeyK', '⌃⌥⇧⌘K', 'Ctrl+Alt+Shift+Super+K'],
    ['Ctrl+Alt+Cmd+KeyN', '⌃⌥⌘N', 'Ctrl+Alt+Super+N'],
    ['control+option+command+Digit5', '⌃⌥⌘5', 'Ctrl+Alt+Super+5'],
    ['Super+F5', '⌘F5', 'Super+F5'],
    ['Hyper+KeyA', 'HyperA', 'Hyper+A'],
    ['Cmd+Space', '⌘Space', 'Super+Space'],
    ['Cmd+Enter', '⌘↩', 'Super+Enter'],
    ['Cmd+Backspace', '⌘⌫', 'Super+Backspace'],
    ['Cmd+Tab', '⌘⇥', 'Super+Tab'],
    ['Cmd+Escape', '⌘Esc', 'Super+Esc'],
    ['Cmd+ArrowUp', '⌘↑', 'Super+Up'],
    ['Cmd+ArrowDown', '⌘↓', 'Super+Down'],
    ['Cmd+ArrowLeft', '⌘←', 'Super+Left'],
    ['Cmd+ArrowRight', '⌘→', 'Super+Right'],
    ['Cmd+Comma', '⌘,', 'Super+,'],
    ['Cmd+Period', '⌘.', 'Super+.'],
    ['Cmd+Slash', '⌘/', 'Super+/'],
    ['Cmd+Semicolon', '⌘;', 'Super+;'],
    ['Cmd+Quote', "⌘'", "Super+'"],
    ['Cmd+Backquote', '⌘`', 'Super+`'],
    ['Cmd+BracketLeft', '⌘[', 'Super+['],
    ['Cmd+BracketRight', '⌘]', 'Super+]'],
    ['Cmd+Backslash', '⌘\\', 'Super+\\'],
    ['Cmd+Minus', '⌘-', 'Super+-'],
    ['Cmd+Equal', '⌘=', 'Super+='],
    ['Alt+Numpad1', '⌥Numpad1', 'Alt+Numpad1'],
    ['', '', ''],
  ];
  for (const [text, mac, other] of cases) {
    assert.equal(displayAccelerator(text, true), mac, `macOS: ${text}`);
    assert.equal(displayAccelerator(text, false), other, `elsewhere: ${text}`);
  }
});
