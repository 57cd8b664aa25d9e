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

// What xev (started with -event mouse) saw: its clicks, and whether the
// pointer has been over a screen point.
export function reporter(xev) {
  return {
    clicks: () => (xev.output.match(/ButtonPress event/g) ?? []).length,
    sawPointerAt: (x, y) => xev.output.includes(`root:(${Math.round(x)},${Math.round(y)})`),
    output: () => xev.output,
  };
}
