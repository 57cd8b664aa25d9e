// GNOME Shell: gnome-shell --headless with virtual monitors and XWayland,
// the AppIndicator extension as its tray host, and the tests' own extension
// (gnome-shell/test-hooks@driftpocket.app) for the Shell's Eval and
// Screenshot D-Bus methods and a virtual pointer and keyboard.
//
// The Shell wants a system bus (logind, accounts): a second bus of the
// session stands in for it.
import { cp, readdir } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { waitFor } from '../../e2e/desktop.mjs';
import { installProgram } from './program.mjs';
import { ensureX11SocketFolder, startSession } from './session.mjs';
import { startWindowBelow } from './xwayland.mjs';

const extension = 'test-hooks@driftpocket.app';
const extensionFolder = join(dirname(fileURLToPath(import.meta.url)), 'gnome-shell', extension);

// options: monitors, each [width, height].
export async function startGnome({ monitors = [[1440, 900]] } = {}) {
  await ensureX11SocketFolder();
  const session = await startSession({ name: 'gnome' });
  try {
    Object.assign(session.env, { XDG_CURRENT_DESKTOP: 'GNOME', XDG_SESSION_TYPE: 'wayland' });
    await session.startBus();
    const systemBus = session.spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1']);
    session.env.DBUS_SYSTEM_BUS_ADDRESS = await waitFor(() => systemBus.output.includes('\n') && systemBus.output.split('\n')[0].trim(),
      { message: 'the stand-in system bus' });
    await cp(extensionFolder, join(session.env.XDG_DATA_HOME, 'gnome-shell', 'extensions', extension), { recursive: true });
    for (const [schema, key, value] of [
      ['org.gnome.shell', 'enabled-extensions', `['${extension}', 'ubuntu-appindicators@ubuntu.com']`],
      ['org.gnome.shell', 'welcome-dialog-last-shown-version', "'999'"],
      ['org.gnome.mutter', 'dynamic-workspaces', 'false'],
      ['org.gnome.desktop.wm.preferences', 'num-workspaces', '2'],
    ])
      await session.check('gsettings', 'set', schema, key, value);
    await session.check('dbus-update-activation-environment', 'XDG_CURRENT_DESKTOP', 'XDG_SESSION_TYPE', 'DBUS_SYSTEM_BUS_ADDRESS');
    const socket = `wayland-dp-${process.pid}-${Date.now() % 100000}`;
    const shell = session.spawn('gnome-shell', ['--wayland', '--headless', '--wayland-display', socket,
      ...monitors.flatMap(([width, height]) => ['--virtual-monitor', `${width}x${height}`])]);
    const evaluate = async (script) => {
      const { code, stdout, stderr } = await session.run('gdbus', ['call', '--session', '--dest', 'org.gnome.Shell',
        '--object-path', '/org/gnome/Shell', '--method', 'org.gnome.Shell.Eval', script]);
      const answer = stdout.trim().match(/^\((true|false), '(.*)'\)$/s);
      if (code !== 0 || !answer || answer[1] !== 'true') throw new Error(`Eval ${script}: ${stderr || stdout}`);
      // The answer is the value's JSON text, printed as a GVariant string.
      return answer[2] === '' ? undefined : JSON.parse(answer[2].replace(/\\(['\\])/g, '$1'));
    };
    await waitFor(async () => {
      if (shell.exitCode !== null) throw new Error(`gnome-shell ended: ${shell.output}`);
      return (await evaluate('!Main.layoutManager._startingUp && !!global.driftpocketTests')) === true;
    }, { timeout: 60000, message: 'GNOME Shell and its test hooks' });
    for (const kind of ['public', 'private']) {
      const display = shell.output.match(new RegExp(`Using ${kind} X11 display (:\\d+)`))?.[1];
      if (display) session.displays.push(display);
    }
    session.env.WAYLAND_DISPLAY = socket;
    session.env.DISPLAY = shell.output.match(/Using public X11 display (:\d+)/)[1];
    const auth = (await readdir(session.runtime)).find((name) => name.startsWith('.mutter-Xwaylandauth.'));
    if (auth) session.env.XAUTHORITY = join(session.runtime, auth);
    await session.check('dbus-update-activation-environment', 'WAYLAND_DISPLAY', 'DISPLAY', 'XAUTHORITY');
    const hooks = (call) => evaluate(`global.driftpocketTests.${call}`);

    const desktop = {
      name: 'GNOME Shell',
      session,
      evaluate,
      program: await installProgram(session),
      async screenshot(path) {
        await session.check('gdbus', 'call', '--session', '--dest', 'org.gnome.Shell.Screenshot', '--object-path',
          '/org/gnome/Shell/Screenshot', '--method', 'org.gnome.Shell.Screenshot.Screenshot', 'false', 'false', path);
        return path;
      },
      async workArea(index) {
        const area = await evaluate(`const a = Main.layoutManager.getWorkAreaForMonitor(${index ?? 'Main.layoutManager.primaryIndex'});
          ({ x: a.x, y: a.y, width: a.width, height: a.height })`);
        return area;
      },
      move: (x, y) => hooks(`move(${Math.round(x)}, ${Math.round(y)})`),
      async click(x, y) {
        await hooks(`move(${Math.round(x)}, ${Math.round(y)})`);
        await hooks('button(true)');
        await hooks('button(false)');
      },
      type: (text) => hooks(`type(${JSON.stringify(text)})`),
      // The window the Shell gives the keyboard, and its own actor that has
      // it instead, if any.
      keyboardFocus: () => evaluate(`const window = global.display.focus_window;
        ({ window: window ? window.get_title() : null, shellActor: global.stage.key_focus ? String(global.stage.key_focus) : null })`),
      key: (name) => hooks(`key(imports.gi.Clutter.KEY_${name})`),
      async switchWorkspace(index) {
        await evaluate(`global.workspace_manager.get_workspace_by_index(${index}).activate(global.get_current_time())`);
        await waitFor(async () => (await evaluate('global.workspace_manager.get_active_workspace_index()')) === index, {
          message: `workspace ${index + 1}`,
        });
      },
      // The AppIndicator extension's button for the item in the top bar.
      async trayIcon() {
        return evaluate(`const key = Object.keys(Main.panel.statusArea).find((k) => k.startsWith('appindicator-'));
          const [x, y, width, height] = key ? global.driftpocketTests.rectOf(Main.panel.statusArea[key]) : [];
          key ? { x, y, width, height } : null`);
      },
      // A click on the icon opens the item's menu (the extension activates
      // an item on a double click); its first entry shows or hides the panel.
      async clickTrayIcon() {
        const icon = await waitFor(() => desktop.trayIcon(), { message: 'the icon in the top bar' });
        await desktop.click(icon.x + icon.width / 2, icon.y + icon.height / 2);
        const item = await waitFor(() => evaluate(`const key = Object.keys(Main.panel.statusArea).find((k) => k.startsWith('appindicator-'));
          const menu = Main.panel.statusArea[key].menu;
          const first = menu.isOpen && menu._getMenuItems()[0];
          const [x, y, width, height] = first && first.mapped ? global.driftpocketTests.rectOf(first) : [];
          first && first.mapped && width > 0 ? { x, y, width, height, label: first.label.text } : null`), { message: 'the menu of the icon' });
        if (item.label !== 'Driftpocket') throw new Error(`the menu starts with ${item.label}`);
        await desktop.move(item.x + item.width / 2, item.y + item.height / 2);
        await desktop.click(item.x + item.width / 2, item.y + item.height / 2);
      },
      windowBelow: () => startWindowBelow(session, { geometry: `${monitors[0][0]}x${monitors[0][1]}+0+0` }),
      stop: () => session.stop(),
    };
    return desktop;
  } catch (error) {
    await session.stop();
    throw error;
  }
}
