// The settings view in real Chromium with a stubbed host bridge: recording
// the global shortcut, the theme control, launch at login and reset.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, startBrowser } from './support/page.js';
import { argsOf, clearCalls, dispatch, handlers, waitForCall } from './support/host-events.js';

after(async () => (await startBrowser()).close());

const SETTINGS_HOST = handlers(`
  set_shortcut: ({ shortcut }) => {
    if (shortcut === 'Ctrl+Alt+KeyX') throw 'that shortcut is taken';
    return { shortcut, theme: 'system', offsetX: 0 };
  },
  set_theme: ({ theme }) => {
    if (window.__themeFails) throw 'cannot store';
    return { shortcut: 'Alt+Cmd+KeyN', theme, offsetX: 0 };
  },
  reset_settings: () => ({ shortcut: 'Alt+Cmd+KeyN', theme: 'system', offsetX: 0 }),
`);

async function openSettings(init) {
  const page = await openPage({ host: SETTINGS_HOST, init });
  await dispatch(page, 'open-settings');
  await page.waitForSelector('#settings:not([hidden]) #shortcut');
  return page;
}

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);

test('the settings view shows its six rows and the stored settings', async () => {
  const page = await openSettings();
  assert.deepEqual(await page.$$eval('#settings .row .label', (labels) => labels.map((l) => l.textContent)),
    ['Global shortcut', 'Theme', 'Launch at login', 'Notes folder', 'Formatting', 'Reset all settings']);
  assert.equal(await text(page, '#shortcut'), 'Alt+Super+N');
  assert.equal(await page.$eval('#theme [data-theme="system"]', (b) => b.getAttribute('aria-checked')), 'true');
  await page.waitForSelector('#autostart:checked');
  assert.equal(await page.isHidden('#tabs'), true);
  assert.equal(await page.isHidden('#actions'), true);
  assert.equal(await page.isVisible('#back'), true);
  await page.click('#open-folder');
  await waitForCall(page, 'open_notes_folder');
  await page.click('#back');
  await page.waitForSelector('#settings[hidden]', { state: 'attached' });
  assert.equal(await page.isVisible('#tabs'), true);
  await page.closeAll();
});

test('an empty stored shortcut reads "Set…"', async () => {
  const page = await openSettings(() => { window.__settings = { shortcut: '', theme: 'dark', offsetX: 0 }; });
  assert.equal(await text(page, '#shortcut'), 'Set…');
  assert.equal(await page.$eval('#theme [aria-checked="true"]', (b) => b.dataset.theme), 'dark');
  await page.closeAll();
});

test('recording a shortcut', async () => {
  const page = await openSettings();
  await page.click('#shortcut');
  assert.equal(await text(page, '#shortcut'), 'Press keys…');
  assert.equal(await text(page, '#shortcut-hint'), 'Esc to cancel');
  assert.deepEqual(await argsOf(page, 'suspend_shortcut'), [{ suspend: true }]);

  // Keys without a modifier other than Shift keep it waiting; so do the
  // modifiers alone. Page shortcuts do not reach the board meanwhile.
  for (const key of ['n', 'Shift+N', 'Alt', 'Meta', 'Shift']) await page.keyboard.press(key);
  assert.equal(await text(page, '#shortcut'), 'Press keys…');
  assert.deepEqual(await argsOf(page, 'set_shortcut'), []);

  await page.keyboard.press('Alt+Meta+KeyN');
  await waitForCall(page, 'set_shortcut', { shortcut: 'Alt+Cmd+KeyN' });
  await page.waitForFunction(() => document.querySelector('#shortcut').textContent === 'Alt+Super+N');
  assert.equal(await text(page, '#shortcut-hint'), 'Show or hide the app from anywhere');
  assert.equal(await page.$eval('#shortcut', (b) => b.classList.contains('recording')), false);

  // ⌘, while recording becomes the shortcut instead of closing the view.
  await page.click('#shortcut');
  await page.keyboard.press('Meta+Comma');
  await waitForCall(page, 'set_shortcut', { shortcut: 'Cmd+Comma' });
  await page.waitForFunction(() => document.querySelector('#shortcut').textContent === 'Super+,');
  assert.equal(await page.isVisible('#settings'), true);
  await page.closeAll();
});

test('a recording ends without a change on Esc, a second click, focus loss or closing', async () => {
  const cancels = {
    'Esc': async (page) => page.keyboard.press('Escape'),
    'a second click': async (page) => page.click('#shortcut'),
    'the window losing focus': async (page) => page.evaluate(() => window.dispatchEvent(new Event('blur'))),
    'closing the view': async (page) => page.click('#back'),
  };
  for (const [name, cancel] of Object.entries(cancels)) {
    const page = await openSettings();
    await page.click('#shortcut');
    await cancel(page);
    await waitForCall(page, 'suspend_shortcut', { suspend: false });
    assert.deepEqual(await argsOf(page, 'set_shortcut'), [], name);
    assert.equal(await text(page, '#shortcut'), 'Alt+Super+N', name);
    assert.equal(await text(page, '#shortcut-hint'), 'Show or hide the app from anywhere', name);
    if (name === 'Esc') assert.equal(await page.isVisible('#settings'), true, 'Esc cancels only the recording');
    await page.closeAll();
  }
});

test('a refused shortcut shows the reason and brings the old one back', async () => {
  const page = await openSettings();
  await page.click('#shortcut');
  await clearCalls(page);
  await page.keyboard.press('Control+Alt+KeyX');
  await waitForCall(page, 'suspend_shortcut', { suspend: false });
  assert.deepEqual(await argsOf(page, 'set_shortcut'), [{ shortcut: 'Ctrl+Alt+KeyX' }]);
  assert.equal(await text(page, '#shortcut-hint'), "Couldn't use Ctrl+Alt+X: that shortcut is taken");
  assert.equal(await page.$eval('#shortcut-hint', (h) => h.classList.contains('error')), true);
  assert.equal(await text(page, '#shortcut'), 'Alt+Super+N');
  // The next recording clears the error.
  await page.click('#shortcut');
  assert.equal(await page.$eval('#shortcut-hint', (h) => h.classList.contains('error')), false);
  await page.closeAll();
});

test('choosing a theme marks it at once and keeps the mark when storing fails', async () => {
  for (const fails of [false, true]) {
    const page = await openSettings(fails ? () => { window.__themeFails = true; } : undefined);
    const logged = fails && page.waitForEvent('console', (m) => m.text().includes('theme failed'));
    await page.click('#theme [data-theme="dark"]');
    assert.equal(await page.$eval('#theme [data-theme="dark"]', (b) => b.getAttribute('aria-checked')), 'true');
    await waitForCall(page, 'set_theme', { theme: 'dark' });
    if (logged) await logged;
    assert.deepEqual(await page.$$eval('#theme [aria-checked="true"]', (b) => b.map((x) => x.dataset.theme)), ['dark']);
    await page.closeAll();
  }
});

test('launch at login follows the switch', async () => {
  const page = await openSettings();
  await page.waitForSelector('#autostart:checked');
  await page.click('.switch');
  await waitForCall(page, 'autostart_disable');
  await page.click('.switch');
  await waitForCall(page, 'autostart_enable');
  await page.closeAll();
});

test('reset shows the reset settings, turns launch at login off and moves the panel home', async () => {
  const page = await openSettings(() => {
    window.__settings = { shortcut: 'Ctrl+Shift+KeyP', theme: 'dark', offsetX: 30 };
    localStorage.setItem('top', '300');
  });
  assert.equal(await text(page, '#shortcut'), 'Ctrl+Shift+P');
  await page.waitForSelector('#autostart:checked');
  await page.click('#reset');
  await waitForCall(page, 'move_panel', { offset: 0, done: true });
  assert.equal(await text(page, '#shortcut'), 'Alt+Super+N');
  assert.equal(await page.$eval('#theme [aria-checked="true"]', (b) => b.dataset.theme), 'system');
  assert.equal(await page.$eval('#autostart', (c) => c.checked), false);
  assert.ok((await argsOf(page, 'autostart_disable')).length === 1);
  // The spring ran: the offset passed through values between 30 and 0.
  const moves = await argsOf(page, 'move_panel');
  assert.ok(moves.some((m) => !m.done && m.offset > 0 && m.offset < 30), JSON.stringify(moves));
  await page.waitForFunction(() => localStorage.getItem('top') === '96');
  assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue('--top')), '96px');
  await page.closeAll();
});
