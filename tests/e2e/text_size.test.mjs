// Text that grows: the panel follows the desktop's text scaling at start and
// when it changes (GNOME's text-scaling-factor, here in a key file the test
// writes through gsettings as GNOME's settings would, and the font
// resolution a settings daemon publishes over XSETTINGS), and ⌘+ / ⌘0 zoom
// the page, the panel widening with it, the zoom kept for the next start.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { activatePanel, panelWindow, startDesktop, startOnOneCard, startProgram, waitFor } from './desktop.mjs';

// The panel is the 360-point column at the page's zoom, with margins of 32
// and 8 points beside it at the home position.
const widthAt = (zoom) => Math.round(360 * zoom) + 40;

const panelWidthIs = (desktop, width, message) =>
  waitFor(async () => (await panelWindow(desktop))?.width === width, { message: `${message}: a panel ${width} wide` });

// The page lays itself out at the zoom: its own pixels are larger, and the
// column with its margins fills the panel.
const pageLaidOutAt = (app, zoom) =>
  waitFor(async () => Math.abs((await app.driver.executeScript('return innerWidth')) - widthAt(zoom) / zoom) < 1,
    { message: `the page laid out at ${zoom}` });

const setScaling = (desktop, factor) =>
  desktop.x('gsettings', 'set', 'org.gnome.desktop.interface', 'text-scaling-factor', factor);

describe('text that grows', () => {
  let desktop;
  let app;

  const settingsFile = async () => JSON.parse(await readFile(join(desktop.dataFolder, 'settings.json'), 'utf8'));

  before(async () => {
    desktop = await startDesktop({ env: { GSETTINGS_BACKEND: 'keyfile' } });
    await setScaling(desktop, 1.25);
    // A setting of a newer version, which this one keeps.
    await mkdir(desktop.dataFolder, { recursive: true });
    await writeFile(join(desktop.dataFolder, 'settings.json'), JSON.stringify({ theme: 'system', later: { kept: [1, 2] } }));
    ({ app } = await startOnOneCard(desktop, 'note', '# Note\n\nSome text.\n'));
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  test('the desktop’s text scaling at start and when it changes', async () => {
    await panelWidthIs(desktop, widthAt(1.25), 'large text at start');
    await pageLaidOutAt(app, 1.25);
    await setScaling(desktop, 1.5);
    await panelWidthIs(desktop, widthAt(1.5), 'larger text');
    await pageLaidOutAt(app, 1.5);

    // Clicks reach the zoomed page where it is drawn: low in the card's
    // body, below where its content would end unzoomed.
    const panel = await panelWindow(desktop);
    const body = await app.driver.executeScript(`const r = document.querySelector('.note-body').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.bottom - 3 };`);
    await desktop.x('xdotool', 'mousemove', '--sync', Math.round(panel.x + body.x * 1.5), Math.round(panel.y + body.y * 1.5));
    await desktop.x('xdotool', 'click', '1');
    await waitFor(() => app.driver.executeScript(`return Boolean(document.activeElement.closest('.note-body'))`),
      { message: 'the click in the card body' });
  });

  test('⌘+ zooms on top of it, kept for the next start with the settings this version does not know; ⌘0 puts it back', async () => {
    await desktop.x('xdotool', 'key', 'ctrl+plus');
    await panelWidthIs(desktop, widthAt(1.5 * 1.1), 'zoomed in');
    assert.equal((await settingsFile()).zoom, 1.1);
    assert.deepEqual((await settingsFile()).later, { kept: [1, 2] });

    await app.stop();
    app = await startProgram(desktop);
    await panelWidthIs(desktop, widthAt(1.5 * 1.1), 'zoomed in after a restart');

    await activatePanel(desktop);
    await waitFor(() => app.driver.executeScript('return document.hasFocus()'), { message: 'the page to have the focus' });
    await desktop.x('xdotool', 'key', 'ctrl+0');
    await panelWidthIs(desktop, widthAt(1.5), 'zoom put back');
    await pageLaidOutAt(app, 1.5);
    assert.equal((await settingsFile()).zoom, 1);
    assert.deepEqual((await settingsFile()).later, { kept: [1, 2] });
  });
});

// WebKit scales a page by GTK's font resolution itself; the panel must be
// wide enough for it, and GNOME's setting, which its settings daemon turns
// into that resolution, must not count twice.
describe('the font resolution a settings daemon publishes (XSETTINGS)', () => {
  let desktop;
  let app;
  let daemon;
  const config = () => join(desktop.home, 'xsettingsd.conf');

  // Publishes Xft/DPI (1024 × dots per inch, 96 unscaled) as the desktop's
  // settings daemon would, and answers once the program widened for it.
  async function publish(scale) {
    await writeFile(config(), `Xft/DPI ${Math.round(96 * 1024 * scale)}\n`);
    if (daemon) process.kill(daemon.pid, 'SIGHUP');
    else daemon = desktop.spawn('xsettingsd', ['--config', config()]);
  }

  before(async () => {
    desktop = await startDesktop({ env: { GSETTINGS_BACKEND: 'keyfile' } });
    // GNOME's Large Text, with its settings daemon's resolution.
    await setScaling(desktop, 1.25);
    await publish(1.25);
    ({ app } = await startOnOneCard(desktop, 'note', '# Note\n\nSome text.\n'));
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  test('GNOME’s Large Text counts once', async () => {
    await panelWidthIs(desktop, widthAt(1.25), 'large text at start');
    await pageLaidOutAt(app, 1.25);
  });

  test('another desktop’s font resolution widens the panel as it changes, ⌘+ on top', async () => {
    await setScaling(desktop, 1);
    await publish(1.5);
    await panelWidthIs(desktop, widthAt(1.5), 'a resolution of 144 dots per inch');
    await pageLaidOutAt(app, 1.5);
    await desktop.x('xdotool', 'key', 'ctrl+plus');
    await panelWidthIs(desktop, widthAt(1.5 * 1.1), 'zoomed in');
    await pageLaidOutAt(app, 1.5 * 1.1);
    await desktop.x('xdotool', 'key', 'ctrl+0');
    await publish(1);
    await panelWidthIs(desktop, widthAt(1), 'back to 96 dots per inch');
    await pageLaidOutAt(app, 1);
  });
});
