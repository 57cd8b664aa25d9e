// sway, headless with XWayland, and waybar along the top as its bar and tray
// host. sway refuses to run as root, so this whole session runs as nobody
// when the tests run as root.
//
// sway's headless output has no input devices. A virtual pointer
// (virtual_input.cpp) gives its seat one, so that clients take pointer
// events; sway's own cursor, moved and clicked through its IPC, makes them
// (the virtual pointer's own clicks on waybar left sway sending every later
// press back to waybar). Keys come from wtype's virtual keyboards. One wtype
// stays for the whole session: while a seat has no keyboard at all, clients
// drop theirs, and the first keys of the next keyboard to come are lost
// before they can take it again.
import { copyFile, readdir, writeFile, mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { waitFor } from '../../e2e/desktop.mjs';
import { changedRuns, readImage } from './image.mjs';
import { installProgram } from './program.mjs';
import { ensureX11SocketFolder, startSession } from './session.mjs';
import { startVirtualInput, virtualInputHelper } from './virtual_input.mjs';
import { startWindowBelow, xwaylandDisplay } from './xwayland.mjs';

const size = { width: 1440, height: 900 };
const barHeight = 30;

const swayConfig = `output HEADLESS-1 resolution ${size.width}x${size.height} position 0 0
xwayland force
focus_follows_mouse no
default_border none
`;

const waybarConfig = JSON.stringify({
  layer: 'top',
  position: 'top',
  height: barHeight,
  'modules-right': ['tray'],
  tray: { 'icon-size': 20, spacing: 8 },
});
const waybarStyle = `* { font-family: sans-serif; font-size: 13px; }
window#waybar { background: #202020; color: #ffffff; }
#tray { padding: 0 8px; }
`;

export async function startSway() {
  await ensureX11SocketFolder();
  const session = await startSession({ name: 'sway', unprivileged: true });
  try {
    Object.assign(session.env, {
      WLR_BACKENDS: 'headless',
      WLR_LIBINPUT_NO_DEVICES: '1',
      WLR_RENDERER: 'pixman',
      XDG_CURRENT_DESKTOP: 'sway',
      XDG_SESSION_TYPE: 'wayland',
    });
    await session.startBus();
    const config = join(session.dir, 'sway.conf');
    await writeFile(config, swayConfig);
    const waybarFolder = join(session.home, '.config', 'waybar');
    await mkdir(waybarFolder, { recursive: true });
    await writeFile(join(waybarFolder, 'config'), waybarConfig);
    await writeFile(join(waybarFolder, 'style.css'), waybarStyle);
    await session.own(config, waybarFolder, join(waybarFolder, 'config'), join(waybarFolder, 'style.css'));

    const sway = session.spawn('sway', ['-c', config]);
    const sockets = await waitFor(async () => {
      if (sway.exitCode !== null) throw new Error(`sway ended: ${sway.output}`);
      const names = await readdir(session.runtime);
      const ipc = names.find((name) => /^sway-ipc\..*\.sock$/.test(name));
      const wayland = names.find((name) => /^wayland-\d+$/.test(name));
      return ipc && wayland && { ipc, wayland };
    }, { message: 'sway' });
    session.env.SWAYSOCK = join(session.runtime, sockets.ipc);
    session.env.WAYLAND_DISPLAY = sockets.wayland;
    session.env.DISPLAY = await xwaylandDisplay(session, sway);
    session.displays.push(session.env.DISPLAY);
    const swaymsg = (...args) => session.check('swaymsg', ...args.map(String));
    // Every keyboard wtype makes lives as long as it does.
    session.spawn('wtype', ['-s', '86400000']);
    await startVirtualInput(session, await installProgram(session, virtualInputHelper), size);
    const waybar = session.spawn('waybar');
    const workArea = async () => {
      const workspaces = JSON.parse(await swaymsg('-t', 'get_workspaces', '--raw'));
      const { x, y, width, height } = workspaces.find((w) => w.focused).rect;
      return { x, y, width, height };
    };
    await waitFor(async () => (await workArea()).y === barHeight, { message: `waybar${waybar.output ? `: ${waybar.output}` : ''}` });

    const grab = async (path) => {
      const shot = join(session.runtime, 'shot.png');
      await session.check('grim', shot);
      await copyFile(shot, path);
      return path;
    };
    // The bar as it looks with nothing in its tray: what changes there later is an icon.
    const emptyBar = await readImage(await grab(join(session.runtime, 'empty-bar.png')));

    let trayClicks = 0;
    const desktop = {
      name: 'sway',
      session,
      program: await installProgram(session),
      screenshot: grab,
      workArea,
      async move(x, y) {
        await swaymsg('seat', '-', 'cursor', 'set', Math.round(x), Math.round(y));
      },
      async click(x, y) {
        await desktop.move(x, y);
        await swaymsg('seat', '-', 'cursor', 'press', 'button1');
        await swaymsg('seat', '-', 'cursor', 'release', 'button1');
      },
      async type(text) {
        await session.check('wtype', '-d', '20', text);
      },
      async key(name) {
        await session.check('wtype', '-k', name);
      },
      async switchWorkspace(index) {
        await swaymsg('workspace', 'number', index + 1);
        await waitFor(async () => JSON.parse(await swaymsg('-t', 'get_workspaces', '--raw')).find((w) => w.focused).num === index + 1,
          { message: `workspace ${index + 1}` });
      },
      // Where the bar changed since it was empty: the icon waybar shows for
      // the item (the pointer, which a screenshot shows too, kept away).
      async trayIcon() {
        await desktop.move(size.width / 2, size.height - 1);
        const bar = await readImage(await grab(join(session.runtime, 'bar.png')));
        return changedRuns(emptyBar, bar, { x: 0, y: 0, width: size.width, height: barHeight })[0] ?? null;
      },
      // Each click a few pixels off the last one: two clicks on one spot
      // within GTK's double-click time reach waybar as a click and a double
      // click, and it activates the item for both.
      async clickTrayIcon() {
        const icon = await waitFor(() => desktop.trayIcon(), { message: 'the icon in waybar' });
        trayClicks++;
        await desktop.click(icon.x + icon.width / 2 + (trayClicks % 2 ? -4 : 4), icon.y + icon.height / 2);
      },
      // sway tiles it over the whole workspace.
      windowBelow: () => startWindowBelow(session, {
        shown: async (name) => JSON.stringify(JSON.parse(await swaymsg('-t', 'get_tree', '--raw'))).includes(`"name":"${name}"`),
      }),
      stop: () => session.stop(),
    };
    return desktop;
  } catch (error) {
    await session.stop();
    throw error;
  }
}
