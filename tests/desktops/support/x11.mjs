// An X11 desktop: Xvfb with openbox (two workspaces), xcompmgr for
// transparency, and trayer along the top as the tray, holding XEmbed icons
// and reserving its height of the screen as a top bar does.
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { waitFor } from '../../e2e/desktop.mjs';
import { installProgram } from './program.mjs';
import { startSession } from './session.mjs';
import { startWindowBelow } from './xwayland.mjs';

const size = { width: 1440, height: 900 };
const trayHeight = 24;

const openboxConfig = `<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <desktops><number>2</number></desktops>
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
</openbox_config>
`;

export async function startX11() {
  const session = await startSession({ name: 'x11' });
  try {
    const xvfb = session.spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${size.width}x${size.height}x24`, '-nolisten', 'tcp'], {
      stdio: ['ignore', 'pipe', 'pipe', 'pipe'],
    });
    let number = '';
    xvfb.stdio[3].on('data', (chunk) => (number += chunk));
    await waitFor(() => number.includes('\n'), { message: 'Xvfb' });
    session.env.DISPLAY = `:${number.trim()}`;
    session.displays.push(session.env.DISPLAY);
    await session.startBus();
    const rc = join(session.dir, 'openbox-rc.xml');
    await writeFile(rc, openboxConfig);
    await waitFor(async () => (await session.run('xprop', ['-root'])).code === 0, { message: 'the display to answer' });
    // Now and then openbox ends with "Failed to open the display" just after
    // Xvfb reported it ready: it is started again until it runs.
    let openbox;
    await waitFor(async () => {
      if (!openbox || openbox.exitCode !== null || openbox.signalCode !== null)
        openbox = session.spawn('openbox', ['--config-file', rc]);
      return (await session.run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'])).stdout.includes('window id');
    }, { message: 'openbox' });
    session.spawn('xcompmgr');
    session.spawn('trayer', ['--edge', 'top', '--align', 'right', '--widthtype', 'request', '--height', String(trayHeight),
      '--SetDockType', 'true', '--SetPartialStrut', 'true', '--expand', 'true', '--tint', '0x202020', '--transparent', 'true',
      '--alpha', '0']);
    const desktop = {
      name: 'X11 (openbox)',
      session,
      program: await installProgram(session),
      x: (command, ...args) => session.check(command, ...args.map(String)),
      async screenshot(path) {
        await desktop.x('import', '-window', 'root', path);
        return path;
      },
      async workArea() {
        const text = await desktop.x('xprop', '-root', '_NET_WORKAREA');
        const [x, y, width, height] = text.split('=')[1].split(',').map((n) => Number(n.trim()));
        return { x, y, width, height };
      },
      async move(x, y) {
        await desktop.x('xdotool', 'mousemove', '--sync', Math.round(x), Math.round(y));
      },
      async click(x, y) {
        await desktop.move(x, y);
        await desktop.x('xdotool', 'click', '1');
      },
      async type(text) {
        await desktop.x('xdotool', 'type', '--delay', '20', text);
      },
      async key(name) {
        await desktop.x('xdotool', 'key', name);
      },
      async switchWorkspace(index) {
        await desktop.x('xdotool', 'set_desktop', index);
        await waitFor(async () => Number((await desktop.x('xdotool', 'get_desktop')).trim()) === index, {
          message: `workspace ${index}`,
        });
      },
      // The icon trayer embeds: GTK's XEmbed icon names its window after the program.
      async trayIcon() {
        const ids = (await session.run('xdotool', ['search', '--name', '^Driftpocket status icon$'])).stdout.trim().split('\n');
        for (const id of ids.filter(Boolean)) {
          const info = await session.run('xwininfo', ['-id', id]);
          const number = (label) => Number(info.stdout.match(new RegExp(`${label}:\\s+(-?\\d+)`))?.[1]);
          if (/IsViewable/.test(info.stdout) && number('Width') > 1)
            return { x: number('Absolute upper-left X'), y: number('Absolute upper-left Y'), width: number('Width'), height: number('Height') };
        }
        return null;
      },
      // A click on the tray icon; the X11 tray has no menu of its own in the way.
      async clickTrayIcon() {
        const icon = await waitFor(() => desktop.trayIcon(), { message: 'the icon in the tray' });
        await desktop.click(icon.x + icon.width / 2, icon.y + icon.height / 2);
      },
      windowBelow: () => startWindowBelow(session, { geometry: `${size.width}x${size.height}+0+0` }),
      stop: () => session.stop(),
    };
    return desktop;
  } catch (error) {
    await session.stop();
    throw error;
  }
}
