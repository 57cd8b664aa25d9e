// The panel on the screen it is asked on, and drawn at its screen's scale:
// GNOME Shell with two virtual monitors of different sizes, the panel shown
// with the pointer on each (the program opens it on the pointer's screen);
// KDE Plasma with KWin at scale 2, the panel at its place in logical pixels
// and its buffers committed at the output's scale, which the compositor then
// shows pixel for pixel instead of stretching them.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from '../e2e/desktop.mjs';
import { camera, chosen, recordFigures } from './support/output.mjs';
import { pageVisible, panelOnScreen, panelPlace, placementError, runCommand, startProgram } from './support/program.mjs';
import { startGnome } from './support/gnome.mjs';
import { startKde } from './support/kde.mjs';
import { startWindowBelow } from './support/xwayland.mjs';

const figures = {};
after(() => recordFigures(figures));

// Waits for the panel to stand where it belongs, and answers where it stood.
async function panelAt(driver, shoot, label, expected) {
  let seen = null;
  await waitFor(async () => JSON.stringify((seen = await panelOnScreen(driver, shoot, label))) === JSON.stringify(expected), {
    message: `the panel at ${JSON.stringify(expected)}`,
  }).catch(() => {});
  return seen;
}

describe('two screens under GNOME Shell', { skip: !chosen('gnome') }, () => {
  const monitors = [[1440, 900], [1280, 800]];
  let desktop;
  let app;
  let shoot;
  const belows = [];

  before(async () => {
    desktop = await startGnome({ monitors });
    shoot = camera(desktop, 'gnome-two-screens');
    // XWayland knows where the pointer is only over its own windows: one
    // on each screen.
    let left = 0;
    for (const [index, [width, height]] of monitors.entries()) {
      belows.push(await startWindowBelow(desktop.session, { geometry: `${width}x${height}+${left}+0`, name: `below-${index + 1}` }));
      left += width;
    }
    app = await startProgram(desktop);
  });

  after(async () => {
    if (desktop && app) await shoot('last').catch(() => {});
    await app?.stop();
    await desktop?.stop();
  });

  test('the panel opens on the screen the pointer is on, at its right edge, as tall as its work area', async () => {
    const errors = [];
    for (const [index, below] of belows.entries()) {
      const area = await desktop.workArea(index);
      const point = { x: area.x + area.width / 2, y: area.y + area.height / 2 };
      await desktop.move(point.x, point.y);
      await waitFor(() => below.sawPointerAt(point.x, point.y), { message: `the pointer on screen ${index + 1}` });
      assert.equal((await runCommand(desktop, '--hide')).code, 0);
      await waitFor(async () => !(await pageVisible(app.driver)), { message: 'the panel hidden' });
      assert.equal((await runCommand(desktop, '--show')).code, 0);
      const expected = panelPlace(area);
      const seen = await panelAt(app.driver, shoot, `screen-${index + 1}`, expected);
      errors.push(seen ? placementError(seen, expected) : null);
      assert.deepEqual(seen, expected, `on screen ${index + 1}`);
    }
    figures['gnome-two-screens'] = { placementErrorPx: errors };
  });
});

// What the program's Wayland log (WAYLAND_DEBUG=client) says of scales: those
// the outputs announced, and the last buffer scale the panel's newest
// surface committed.
function scalesInLog(log) {
  const outputs = [...log.matchAll(/ wl_output@\d+\.scale\((\d+)\)/g)].map((match) => Number(match[1]));
  const panel = [...log.matchAll(/get_layer_surface\(new id zwlr_layer_surface_v1@\d+, wl_surface@(\d+),/g)].at(-1);
  if (!panel) return { outputs, buffer: null };
  const buffers = [...log.slice(panel.index).matchAll(new RegExp(`-> wl_surface@${panel[1]}\\.set_buffer_scale\\((\\d+)\\)`, 'g'))];
  return { outputs, buffer: buffers.length ? Number(buffers.at(-1)[1]) : 1 };
}

describe('KWin at scale 2', { skip: !chosen('kde') }, () => {
  const scale = 2;
  let desktop;
  let app;
  let shoot;

  before(async () => {
    desktop = await startKde({ scale });
    shoot = camera(desktop, 'kde-scale-2');
    app = await startProgram(desktop, { env: { WAYLAND_DEBUG: 'client' } });
  });

  after(async () => {
    if (desktop && app) await shoot('last').catch(() => {});
    await app?.stop();
    await desktop?.stop();
  });

  const figure = (figures['kde-scale-2'] = {});

  test('the panel stands at the right edge of the work area, in logical pixels', async () => {
    const expected = panelPlace(await desktop.workArea());
    const seen = await panelAt(app.driver, shoot, 'start', expected);
    figure.placementErrorPx = seen && placementError(seen, expected);
    assert.deepEqual(seen, expected);
  });

  test("the panel is drawn at the output's scale: its buffers committed at scale 2, its page at two pixels a point", async () => {
    await waitFor(() => scalesInLog(app.driverProcess.output).buffer === scale, { message: `the buffer scale ${scale}` })
      .catch(() => {});
    const { outputs, buffer } = scalesInLog(app.driverProcess.output);
    Object.assign(figure, { outputScales: outputs, bufferScale: buffer });
    assert.deepEqual([...new Set(outputs)], [scale]);
    assert.equal(buffer, scale);
    assert.equal(await app.driver.executeScript('return devicePixelRatio'), scale);
  });
});
