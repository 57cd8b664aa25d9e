// KDE Plasma: kwin_wayland headless (virtual backend) with XWayland, and
// plasmashell with its panel and system tray, in a session of its own.
//
// The installed kwin_wayland carries a file capability (cap_sys_resource) that
// a container may refuse to exec; a plain copy of the binary, which has
// none, runs anywhere. Input comes through KWin's fake-input protocol
// (virtual_input.cpp), which KWin offers to any client with
// KWIN_WAYLAND_NO_PERMISSION_CHECKS=1; screenshots through its D-Bus
// screenshot interface, open with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1.
import { copyFile, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { waitFor } from '../../e2e/desktop.mjs';
import { findPixmap, parsePixmaps, readImage } from './image.mjs';
import { installProgram } from './program.mjs';
import { ensureX11SocketFolder, startSession } from './session.mjs';
import { startVirtualInput, virtualInputHelper } from './virtual_input.mjs';
import { startWindowBelow, xwaylandDisplay } from './xwayland.mjs';

// options: the screen's size in logical pixels, KWin's --scale (device
// pixels per logical one), and whether Plasma's shell runs.
export async function startKde({ width = 1440, height = 900, scale = 1, plasma = true } = {}) {
  await ensureX11SocketFolder();
  const session = await startSession({ name: 'kde' });
  try {
    const socket = `wayland-dp-${process.pid}-${Date.now() % 100000}`;
    Object.assign(session.env, {
      XDG_CURRENT_DESKTOP: 'KDE',
      KDE_FULL_SESSION: 'true',
      KDE_SESSION_VERSION: '5',
      XDG_SESSION_TYPE: 'wayland',
      KWIN_SCREENSHOT_NO_PERMISSION_CHECKS: '1',
      KWIN_WAYLAND_NO_PERMISSION_CHECKS: '1',
      WAYLAND_DISPLAY: socket,
      QT_QPA_PLATFORM: 'wayland',
    });
    await session.startBus();
    // Two virtual desktops, and no animation to wait for when switching.
    await writeFile(join(session.home, '.config', 'kwinrc'),
      '[Desktops]\nNumber=2\nRows=1\n\n[Compositing]\nAnimationSpeed=0\n\n[Plugins]\nslideEnabled=false\n');
    const kwin = join(session.dir, 'kwin_wayland');
    await copyFile('/usr/bin/kwin_wayland', kwin);
    const compositor = session.spawn(kwin, ['--virtual', '--xwayland', '--no-lockscreen', '--socket', socket,
      '--width', width, '--height', height, '--scale', scale].map(String));
    await waitFor(async () => {
      if (compositor.exitCode !== null) throw new Error(`kwin_wayland ended: ${compositor.output}`);
      return (await session.run('gdbus', ['introspect', '--session', '--dest', 'org.kde.KWin', '--object-path', '/KWin'])).code === 0;
    }, { message: 'KWin' });
    session.env.DISPLAY = await xwaylandDisplay(session, compositor);
    session.displays.push(session.env.DISPLAY);
    // Services the bus starts later (the portals) see this desktop.
    await session.check('dbus-update-activation-environment', 'WAYLAND_DISPLAY', 'DISPLAY', 'XDG_CURRENT_DESKTOP',
      'KDE_FULL_SESSION', 'KDE_SESSION_VERSION', 'XDG_SESSION_TYPE');
    const input = await startVirtualInput(session, await installProgram(session, virtualInputHelper), { width, height });
    // KWin tells X clients the work area: the screen less Plasma's panel.
    const workArea = async () => {
      const text = await session.check('xprop', '-root', '_NET_WORKAREA');
      if (!text.includes('=')) return { x: 0, y: 0, width, height };
      const [x, y, w, h] = text.split('=')[1].split(',').map((n) => Number(n.trim()));
      return { x, y, width: w, height: h };
    };
    const kwinCall = (path, method, ...args) =>
      session.check('gdbus', 'call', '--session', '--dest', 'org.kde.KWin', '--object-path', path, '--method', method, ...args.map(String));

    if (plasma) {
      // Plasma waits for its activity manager, and tries again later when
      // the bus has not started it yet.
      session.spawn('/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd');
      session.spawn('plasmashell', ['--no-respawn']);
      await waitFor(async () => (await session.run('gdbus', ['call', '--session', '--dest', 'org.kde.StatusNotifierWatcher',
        '--object-path', '/StatusNotifierWatcher', '--method', 'org.freedesktop.DBus.Properties.Get',
        'org.kde.StatusNotifierWatcher', 'IsStatusNotifierHostRegistered'])).stdout.includes('true'), {
        timeout: 60000, message: "Plasma's tray",
      });
    }

    const grab = async (path) => {
      const answer = await kwinCall('/Screenshot', 'org.kde.kwin.Screenshot.screenshotFullscreen', 'false');
      const file = answer.match(/'([^']+)'/)[1];
      await copyFile(file, path);
      await rm(file, { force: true });
      return path;
    };
    // The right part of Plasma's panel, where the tray is.
    const panelHeight = plasma ? height - (await workArea()).height : 0;
    const trayStrip = { x: Math.round(width * 0.6), y: height - panelHeight, width: Math.round(width * 0.4), height: panelHeight };
    // The pixmaps the program's status item gives the tray, once it has one.
    const itemPixmaps = async () => {
      const items = await session.check('gdbus', 'call', '--session', '--dest', 'org.kde.StatusNotifierWatcher', '--object-path',
        '/StatusNotifierWatcher', '--method', 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierWatcher',
        'RegisteredStatusNotifierItems');
      const service = items.match(/'([^'/]+)/)?.[1];
      if (!service) return [];
      return parsePixmaps(await session.check('gdbus', 'call', '--session', '--dest', service, '--object-path',
        '/StatusNotifierItem', '--method', 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'IconPixmap'));
    };

    const desktop = {
      name: 'KDE Plasma',
      session,
      program: await installProgram(session),
      input,
      screenshot: grab,
      workArea,
      // Where the tray draws one of the item's pixmaps as it is (Plasma's
      // tray moves its icons along as others come and go, and shows
      // notifications' bell only once there are some: no picture of it
      // taken earlier tells which icon is the program's).
      async trayIcon() {
        const pixmaps = await itemPixmaps();
        if (pixmaps.length === 0) return null;
        await input.move(width / 2, height / 2);
        const tray = await readImage(await grab(join(session.dir, 'tray.png')));
        for (const pixmap of pixmaps) {
          const found = findPixmap(tray, pixmap, trayStrip);
          if (found) return found;
        }
        return null;
      },
      async clickTrayIcon() {
        const icon = await waitFor(() => desktop.trayIcon(), { message: "the icon in Plasma's tray" });
        await desktop.click(icon.x + icon.width / 2, icon.y + icon.height / 2);
      },
      move: (x, y) => input.move(x, y),
      async click(x, y) {
        await input.move(x, y);
        await input.press();
        await input.release();
      },
      type: (text) => input.type(text),
      key: (name) => input.key(name),
      async switchWorkspace(index) {
        await kwinCall('/KWin', 'org.kde.KWin.setCurrentDesktop', index + 1);
        await waitFor(async () => (await kwinCall('/KWin', 'org.kde.KWin.currentDesktop')).includes(`(${index + 1},)`), {
          message: `desktop ${index + 1}`,
        });
      },
      // Plasma 5.27's portal shows the program's global shortcut in System
      // Settings' Shortcuts module, which comes up in front of everything.
      // Return is pressed in it; the answer is how far that got: whether the
      // module ended, and what KDE's shortcut daemon then holds for the
      // program (its components named after the portal session's token,
      // "driftpocket<n>", or the application id).
      async answerShortcutConfirmation() {
        const module = await waitFor(() => session.processes().find((p) => /^(kcmshell5|systemsettings)$/.test(p.comm)),
          { timeout: 20000, message: "the portal's confirmation" }).catch(() => null);
        if (!module) return `not asked (${[...new Set(session.processes().map((p) => p.comm))].join(' ')})`;
        await input.key('Return');
        const ended = await waitFor(() => !session.processes().some((p) => p.pid === module.pid), { timeout: 5000 })
          .then(() => true, () => false);
        if (!ended) {
          process.kill(module.pid, 'SIGTERM');
          await waitFor(() => !session.processes().some((p) => p.pid === module.pid), { message: `${module.comm} to end` });
        }
        const components = await session.check('gdbus', 'call', '--session', '--dest', 'org.kde.kglobalaccel', '--object-path',
          '/kglobalaccel', '--method', 'org.kde.KGlobalAccel.allMainComponents');
        const ours = [...components.matchAll(/\['([^']*)'/g)].map((match) => match[1]).filter((name) => /driftpocket/i.test(name));
        return `${module.comm} came up and ${ended ? 'ended on Return' : 'stayed after Return (closed)'}; ` +
          `KDE's global shortcuts hold ${ours.length ? ours.join(', ') : 'nothing'} for the program`;
      },
      windowBelow: () => startWindowBelow(session, { geometry: `${width}x${height}+0+0` }),
      stop: () => session.stop(),
    };
    return desktop;
  } catch (error) {
    await session.stop();
    throw error;
  }
}
