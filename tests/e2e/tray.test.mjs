// The tray item, its menu, the global shortcut, the clipboard and links, on
// the real program: a stand-in tray (a StatusNotifierWatcher on the session
// bus) takes the item, and the tests talk to the item over D-Bus as a panel
// would, press keys with xdotool and read the X clipboard with xclip.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFile, mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import {
  activatePanel, alive, call, recordEvents, recordedEvents, startDesktop, startProgram, waitFor, waitViewable,
} from './desktop.mjs';
import { gdbus, itemProperty, keyGrabber, menuItems, registrations, startWatcher } from './support/tray.mjs';
import { openedSoFar, recordOpens } from './support/opener.mjs';

describe('the status item on a desktop with a tray', () => {
  let desktop;
  let app;
  let watcher;
  let service;

  before(async () => {
    desktop = await startDesktop();
    // xdg-open is replaced by a recorder for the link tests; everything else is the system's.
    await recordOpens(desktop);
    // The symbolic icon as the package installs it, in the user's icon folder.
    const icons = join(desktop.home, '.local/share/icons/hicolor/symbolic/apps');
    await mkdir(icons, { recursive: true });
    await copyFile('data/icons/symbolic.svg', join(icons, 'app.driftpocket.Driftpocket-symbolic.svg'));
    watcher = await startWatcher(desktop);
    app = await startProgram(desktop);
    service = await waitFor(() => registrations(watcher)[0], { message: 'the item to register' });
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  test('the item is a plain D-Bus item: not a menu, our tooltip, the themed icon, a pixmap and the menu path', async () => {
    assert.match(service, /^org\.kde\.StatusNotifierItem-\d+-1$/);
    assert.equal(await itemProperty(desktop, service, 'ItemIsMenu'), '(<false>,)');
    assert.match(await itemProperty(desktop, service, 'ToolTip'), /'Driftpocket'/);
    assert.equal(await itemProperty(desktop, service, 'Menu'), "(<objectpath '/MenuBar'>,)");
    assert.match(await itemProperty(desktop, service, 'IconPixmap'), /\(22, 22, \[/);
    assert.equal(await itemProperty(desktop, service, 'IconName'), "(<'app.driftpocket.Driftpocket-symbolic'>,)");
  });

  test('the exported menu has the show/hide item with the stored shortcut first', async () => {
    const items = await menuItems(desktop, service);
    assert.deepEqual(items.map((i) => (i.separator ? '-' : i.label)),
      ['Driftpocket', '-', 'Settings\u2026', 'Check for Updates\u2026', '-', 'About', 'Give Feedback\u2026', '-', 'Quit']);
    assert.equal(items[0].shortcut, "[['Alt', 'Super', 'n']]");
  });

  test('Activate toggles the panel', async () => {
    await waitViewable(desktop, true, 'the panel shown at start');
    await gdbus(desktop, service, '/StatusNotifierItem', 'org.kde.StatusNotifierItem.Activate', '0', '0');
    await waitViewable(desktop, false, 'the panel hidden by a click');
    await gdbus(desktop, service, '/StatusNotifierItem', 'org.kde.StatusNotifierItem.Activate', '0', '0');
    await waitViewable(desktop, true, 'the panel shown by a click');
  });

  test('the label beside the icon follows set_open_tasks, with a signal for each change', async () => {
    const monitor = desktop.spawn('gdbus', ['monitor', '--session', '--dest', service]);
    await waitFor(() => monitor.output.includes('Monitoring'), { message: 'gdbus monitor' });
    // The page sends its own count once after loading; repeat until ours is the last word.
    await waitFor(async () => {
      await call(app.driver, 'set_open_tasks', { count: 12 });
      return (await itemProperty(desktop, service, 'XAyatanaLabel')) === "(<'12'>,)";
    }, { message: 'the label 12' });
    await call(app.driver, 'set_open_tasks', { count: 0 });
    await waitFor(async () => (await itemProperty(desktop, service, 'XAyatanaLabel')) === "(<''>,)", {
      message: 'the label removed',
    });
    await waitFor(() => monitor.output.includes("XAyatanaNewLabel ('12', '')") &&
      monitor.output.includes("XAyatanaNewLabel ('', '')"), { message: 'the label signals' });
  });

  test('choosing Settings… in the exported menu shows the panel and opens the settings view', async () => {
    await gdbus(desktop, service, '/StatusNotifierItem', 'org.kde.StatusNotifierItem.Activate', '0', '0');
    await waitViewable(desktop, false, 'the panel hidden');
    await recordEvents(app.driver);
    const settings = (await menuItems(desktop, service)).find((i) => i.label === 'Settings\u2026');
    await gdbus(desktop, service, '/MenuBar', 'com.canonical.dbusmenu.Event', String(settings.id), 'clicked',
      '<int32 0>', '0');
    await waitViewable(desktop, true, 'the panel shown for the settings');
    await waitFor(async () => (await recordedEvents(app.driver)).some((e) => e.event === 'open-settings'), {
      message: 'open-settings',
    });
  });

  test('the show/hide item follows a new shortcut', async () => {
    const answer = await call(app.driver, 'set_shortcut', { shortcut: 'Ctrl+Shift+KeyJ' });
    assert.equal(answer.error, undefined);
    await waitFor(async () => (await menuItems(desktop, service))[0].shortcut === "[['Control', 'Shift', 'j']]", {
      message: 'the new shortcut in the menu',
    });
    assert.equal((await call(app.driver, 'reset_settings')).value.shortcut, 'Alt+Cmd+KeyN');
    await waitFor(async () => (await menuItems(desktop, service))[0].shortcut === "[['Alt', 'Super', 'n']]", {
      message: 'the default shortcut back in the menu',
    });
  });

  test('About in the exported menu opens the about dialog', async () => {
    const about = (await menuItems(desktop, service)).find((i) => i.label === 'About');
    await gdbus(desktop, service, '/MenuBar', 'com.canonical.dbusmenu.Event', String(about.id), 'clicked',
      '<int32 0>', '0');
    const id = await waitFor(async () => (await desktop.x('xdotool', 'search', '--onlyvisible', '--name',
      '^About Driftpocket$').catch(() => '')).trim(), { message: 'the about dialog' });
    await desktop.x('xdotool', 'windowactivate', '--sync', id.split('\n')[0]);
    await desktop.x('xdotool', 'key', 'Escape');
    await waitFor(async () => !(await desktop.x('xdotool', 'search', '--onlyvisible', '--name',
      '^About Driftpocket$').catch(() => '')).trim(), { message: 'the about dialog closed' });
  });

  test('the bar menu pops up without the show/hide item; its choice reaches the page', async () => {
    await activatePanel(desktop);
    await recordEvents(app.driver);
    assert.deepEqual(await call(app.driver, 'show_bar_menu'), { value: null });
    // The first item is Settings…, not the show/hide item.
    await desktop.x('xdotool', 'key', 'Down', 'Return');
    await waitFor(async () => (await recordedEvents(app.driver)).some((e) => e.event === 'open-settings'), {
      message: 'open-settings from the bar menu',
    });
  });

  test('the link menu sends the chosen entry, and nothing when dismissed', async () => {
    await recordEvents(app.driver);
    assert.deepEqual(await call(app.driver, 'show_link_menu'), { value: null });
    await desktop.x('xdotool', 'key', 'Escape');
    assert.deepEqual(await call(app.driver, 'show_link_menu'), { value: null });
    await desktop.x('xdotool', 'key', 'Down', 'Down', 'Return');
    const chosen = await waitFor(async () => {
      const events = (await recordedEvents(app.driver)).filter((e) => e.event === 'link-menu');
      return events.length > 0 && events;
    }, { message: 'link-menu' });
    assert.deepEqual(chosen.map((e) => e.payload), ['copy']);
  });

  test('the item registers again when the tray comes back', async () => {
    await watcher.kill('SIGTERM');
    await watcher.exited;
    const again = await startWatcher(desktop);
    await waitFor(() => registrations(again).includes(service), { message: 'the item to register again' });
    watcher = again;
  });

  test('copy_text puts non-ASCII text on the X clipboard unchanged', async () => {
    const text = 'Grüße — 日本語 📌\nline two\ttab';
    assert.deepEqual(await call(app.driver, 'copy_text', { text }), { value: null });
    assert.equal(await desktop.x('xclip', '-o', '-selection', 'clipboard'), text);
  });

  test('open_url hands exactly the address to xdg-open and refuses other schemes', async () => {
    const url = 'https://example.com/a b?q=1&r=$(id)#frag';
    assert.deepEqual(await call(app.driver, 'open_url', { url }), { value: null });
    assert.deepEqual(await call(app.driver, 'open_url', { url: 'file:///etc/passwd' }),
      { error: 'not opening file:///etc/passwd' });
    assert.deepEqual(await openedSoFar(desktop), [`${url}\0`]);
  });
});

describe('the global shortcut', () => {
  let desktop;
  let app;

  const press = (keys) => desktop.x('xdotool', 'key', keys);
  const panelEvents = async () =>
    (await recordedEvents(app.driver)).map((e) => e.event).filter((name) => /^panel-(shown|hiding|hidden)$/.test(name));

  before(async () => {
    desktop = await startDesktop();
    app = await startProgram(desktop);  // no tray at all: the shortcut still works
    await waitViewable(desktop, true, 'the panel shown at start');
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  test('the stored shortcut hides the focused panel and shows it again', async () => {
    await activatePanel(desktop);
    await press('super+alt+n');
    await waitViewable(desktop, false, 'the panel hidden by the shortcut');
    await press('super+alt+n');
    await waitViewable(desktop, true, 'the panel shown by the shortcut');
  });

  test('a held shortcut toggles once, and letting go of a modifier first changes nothing', async () => {
    await recordEvents(app.driver);
    await activatePanel(desktop);
    await desktop.x('xdotool', 'keydown', 'super+alt+n');
    await desktop.x('xdotool', 'keyup', 'alt');
    await desktop.x('xdotool', 'keyup', 'super');
    await desktop.x('xdotool', 'keyup', 'n');
    await waitViewable(desktop, false, 'the panel hidden');
    await waitFor(async () => (await panelEvents()).includes('panel-hidden'), { message: 'panel-hidden' });
    assert.deepEqual(await panelEvents(), ['panel-hiding', 'panel-hidden']);
    await press('super+alt+n');
    await waitViewable(desktop, true, 'the panel shown again');
  });

  test('a suspended shortcut does nothing; resumed, it toggles again', async () => {
    await activatePanel(desktop);
    assert.deepEqual(await call(app.driver, 'suspend_shortcut', { suspend: true }), { value: null });
    await recordEvents(app.driver);
    await press('super+alt+n');
    assert.deepEqual(await call(app.driver, 'suspend_shortcut', { suspend: false }), { value: null });
    await activatePanel(desktop);
    await press('super+alt+n');
    // Key events reach the program in order: had the first press counted,
    // the second would have shown the panel again.
    await waitFor(async () => (await panelEvents()).includes('panel-hidden'), { message: 'panel-hidden' });
    assert.deepEqual(await panelEvents(), ['panel-hiding', 'panel-hidden']);
    await press('super+alt+n');
    await waitViewable(desktop, true, 'the panel shown again');
  });

  test('a combination another program holds is refused with the text, and the old one keeps working', async () => {
    const other = desktop.spawn(keyGrabber, ['k', 'ctrl', 'alt']);
    await waitFor(() => other.output.includes('grabbed'), { message: 'the other program to take Ctrl+Alt+K' });
    assert.deepEqual(await call(app.driver, 'set_shortcut', { shortcut: 'Ctrl+Alt+KeyK' }), {
      error: 'Unable to register hotkey: XGrabKey failed for KeyK',
    });
    assert.equal((await call(app.driver, 'get_settings')).value.shortcut, 'Alt+Cmd+KeyN');
    await activatePanel(desktop);
    await press('super+alt+n');
    await waitViewable(desktop, false, 'the panel hidden by the old shortcut');
    await press('super+alt+n');
    await waitViewable(desktop, true, 'the panel shown by the old shortcut');
  });

  test('a new shortcut is the program\'s own: others are refused it, and suspending hands it back', async () => {
    assert.equal((await call(app.driver, 'set_shortcut', { shortcut: 'Ctrl+Shift+Digit5' })).value.shortcut,
      'Ctrl+Shift+Digit5');
    const refused = desktop.spawn(keyGrabber, ['5', 'ctrl', 'shift']);
    assert.deepEqual(await refused.exited, { code: 1, signal: null });
    await call(app.driver, 'suspend_shortcut', { suspend: true });
    const free = desktop.spawn(keyGrabber, ['5', 'ctrl', 'shift']);
    await waitFor(() => free.output.includes('grabbed'), { message: 'the combination to be free' });
    assert.deepEqual(await call(app.driver, 'suspend_shortcut', { suspend: false }), {
      error: 'Unable to register hotkey: XGrabKey failed for Digit5',
    });
    free.kill('SIGTERM');
    await free.exited;
    assert.deepEqual(await call(app.driver, 'suspend_shortcut', { suspend: false }), { value: null });
  });

  test('a shortcut stays on its physical key, whatever symbol the keyboard layout puts there', async () => {
    // Layout, shortcut, and the keycode of that physical key (evdev), which
    // carries another symbol in the layout.
    const table = [
      [['-layout', 'fr'], 'Alt+Cmd+KeyQ', 24],
      [['-layout', 'fr'], 'Ctrl+Alt+Comma', 59],
      [['-layout', 'us', '-variant', 'dvorak'], 'Alt+Cmd+KeyN', 57],
      [['-layout', 'us', '-variant', 'dvorak'], 'Ctrl+Alt+Digit0', 19],
    ];
    const stored = (await call(app.driver, 'get_settings')).value.shortcut;
    try {
      for (const [layout, shortcut, keycode] of table) {
        await desktop.x('setxkbmap', ...layout);
        assert.equal((await call(app.driver, 'set_shortcut', { shortcut })).value?.shortcut, shortcut);
        const keys = [shortcut.includes('Ctrl') ? 'ctrl' : 'super', 'alt', keycode].join('+');
        await activatePanel(desktop);
        await press(keys);
        await waitViewable(desktop, false, `hidden by ${shortcut} in ${layout.join(' ')}`);
        await press(keys);
        await waitViewable(desktop, true, `shown by ${shortcut} in ${layout.join(' ')}`);
      }
    } finally {
      await desktop.x('setxkbmap', '-layout', 'us');
      await call(app.driver, 'set_shortcut', { shortcut: stored });
    }
  });

  test('Ctrl+W hides the focused panel the usual way and the program runs on', async () => {
    await recordEvents(app.driver);
    await activatePanel(desktop);
    await press('ctrl+w');
    await waitViewable(desktop, false, 'the panel hidden');
    assert.deepEqual(await panelEvents(), ['panel-hiding', 'panel-hidden']);
    assert.ok(alive(app.pid));
  });

  test('Ctrl+Q in the panel asks the page to save before quitting', async () => {
    await press('ctrl+shift+5');
    await waitViewable(desktop, true, 'the panel shown');
    await recordEvents(app.driver, ['quit-requested']);
    await activatePanel(desktop);
    await press('ctrl+q');
    await waitFor(async () => (await recordedEvents(app.driver)).some((e) => e.event === 'quit-requested'), {
      message: 'quit-requested',
    });
    assert.ok(alive(app.pid), 'the program waits for the page');
  });
});

describe('starting with a stored shortcut another program holds', () => {
  let desktop;
  let app;
  let watcher;

  before(async () => {
    desktop = await startDesktop();
    const other = desktop.spawn(keyGrabber, ['k', 'ctrl', 'alt']);
    await waitFor(() => other.output.includes('grabbed'), { message: 'the other program to take Ctrl+Alt+K' });
    await mkdir(desktop.dataFolder, { recursive: true });
    await writeFile(join(desktop.dataFolder, 'settings.json'),
      JSON.stringify({ shortcut: 'Ctrl+Alt+KeyK', theme: 'system', offsetX: 0 }));
    watcher = await startWatcher(desktop);
    app = await startProgram(desktop);
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  test('writes one line to standard error and runs on with the refused text in the menu', async () => {
    await waitFor(() => app.driverProcess.output.includes(
      'could not register shortcut Ctrl+Alt+KeyK: Unable to register hotkey: XGrabKey failed for KeyK\n'),
    { message: 'the start-up line' });
    const service = await waitFor(() => registrations(watcher)[0], { message: 'the item to register' });
    assert.equal((await menuItems(desktop, service))[0].shortcut, "[['Control', 'Alt', 'k']]");
    assert.equal((await call(app.driver, 'get_settings')).value.shortcut, 'Ctrl+Alt+KeyK');
    await waitViewable(desktop, true, 'the panel shown at start');
    await gdbus(desktop, service, '/StatusNotifierItem', 'org.kde.StatusNotifierItem.Activate', '0', '0');
    await waitViewable(desktop, false, 'the panel hidden by a click');
  });
});

describe('the keys the menus advertise', () => {
  let desktop;
  let app;
  let service;

  before(async () => {
    desktop = await startDesktop();
    const watcher = await startWatcher(desktop);
    app = await startProgram(desktop);
    service = await waitFor(() => registrations(watcher)[0], { message: 'the item to register' });
    await waitViewable(desktop, true, 'the panel shown at start');
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  // dbusmenu's shortcut, [['Control', 'comma']], as xdotool's key text.
  const xdotoolKeys = (shortcut) =>
    [...shortcut.matchAll(/'([^']+)'/g)].map(([, name]) => ({ Control: 'ctrl', Super: 'super', Alt: 'alt', Shift: 'shift' })[name] ?? name).join('+');
  const settingsOpen = () => app.driver.executeScript("return !document.getElementById('settings').hidden");

  test('each advertised key does what its item does when pressed in the panel', async () => {
    const items = (await menuItems(desktop, service)).filter((item) => item.shortcut);
    assert.deepEqual(items.map((item) => [item.label, item.shortcut]), [
      ['Driftpocket', "[['Alt', 'Super', 'n']]"],
      ['Settings\u2026', "[['Control', 'comma']]"],
      ['Quit', "[['Control', 'q']]"],
    ]);
    // What each item does, checked after its key was pressed; Quit comes last.
    const effects = {
      Driftpocket: async (keys) => {
        await waitViewable(desktop, false, `the panel hidden by ${keys}`);
        await desktop.x('xdotool', 'key', keys);
        await waitViewable(desktop, true, `the panel shown by ${keys}`);
      },
      'Settings\u2026': async (keys) => {
        await waitFor(settingsOpen, { message: `the settings view opened by ${keys}` });
      },
      Quit: async (keys) => {
        await waitFor(async () => (await recordedEvents(app.driver)).some((e) => e.event === 'quit-requested'), {
          message: `quit-requested after ${keys}`,
        });
      },
    };
    assert.equal(await settingsOpen(), false);
    await recordEvents(app.driver, ['quit-requested']);
    for (const item of items) {
      const keys = xdotoolKeys(item.shortcut);
      await activatePanel(desktop);
      await desktop.x('xdotool', 'key', keys);
      await effects[item.label](keys);
    }
  });
});
