// X windows on the desktops under test: the display a compositor runs
// XWayland on, and the window below the panel.
import { readFileSync } from 'node:fs';
import { processFamily, waitFor } from '../../e2e/desktop.mjs';

export async function xwaylandDisplay(session, compositor) {
  const display = await waitFor(() => {
    if (compositor.exitCode !== null) throw new Error(`the compositor ended: ${compositor.output}`);
    const xwayland = processFamily(compositor.pid).find((p) => p.comm === 'Xwayland');
    if (!xwayland) return null;
    const args = readFileSync(`/proc/${xwayland.pid}/cmdline`, 'latin1').split('\0');
    return args.find((arg) => /^:\d+$/.test(arg));
  }, { message: 'XWayland' });
  await waitFor(async () => (await session.run('xprop', ['-root'], { env: { DISPLAY: display } })).code === 0, {
    message: `XWayland on ${display}`,
  });
  return display;
}

// A window under everything else that reports the pointer and the clicks it
// gets: xev, at a geometry (WxH+X+Y) or where the window manager puts it,
// once shown(name) finds it (by default: xdotool finds it on screen).
export async function startWindowBelow(session, { geometry, name = 'below', shown } = {}) {
  const xev = session.spawn('xev', [...(geometry ? ['-geometry', geometry] : []), '-event', 'mouse', '-name', name]);
  await waitFor(async () => {
    if (xev.exitCode !== null) throw new Error(`xev ended: ${xev.output}`);
    if (shown) return shown(name);
    return (await session.run('xdotool', ['search', '--onlyvisible', '--name', `^${name}$`])).stdout.trim();
  }, { message: `the window ${name}` });
  return reporter(xev);
}

// What xev (started with -event mouse) saw: its clicks, and whether the
// pointer has been over a screen point (moved or come there: the pointer
// leaving it at a point went elsewhere).
function reporter(xev) {
  return {
    clicks: () => (xev.output.match(/ButtonPress event/g) ?? []).length,
    sawPointerAt: (x, y) =>
      xev.output.split('\n\n').some((event) => /^(MotionNotify|EnterNotify) /.test(event.trim()) &&
        event.includes(`root:(${Math.round(x)},${Math.round(y)})`)),
    output: () => xev.output,
  };
}
