// Text that grows: the panel follows the desktop's text scaling at start and
// when it changes (GNOME's text-scaling-factor, here in a key file the test
// writes through gsettings as GNOME's settings would), and ⌘+ / ⌘0 zoom the
// page, the panel widening with it, the zoom kept for the next start.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { activatePanel, panelWindow, startDesktop, startOnOneCard, startProgram, waitFor } from './desktop.mjs';

// The panel is the 360-point column at the page's zoom, with margins of 32
// and 8 points beside it at the home position.
const widthAt = (zoom) => Math.round(360 * zoom) + 40;

describe('text that grows', () => {
  let desktop;
  let app;

  const scaling = (factor) => desktop.x('gsettings', 'set', 'org.gnome.desktop.interface', 'text-scaling-factor', factor);
  const panelWidthIs = (width, message) =>
    waitFor(async () => (await panelWindow(desktop))?.width === width, { message: `${message}: a panel ${width} wide` });
  const storedZoom = async () => JSON.parse(await readFile(join(desktop.dataFolder, 'settings.json'), 'utf8')).zoom;

  before(async () => {
    desktop = await startDesktop({ env: { GSETTINGS_BACKEND: 'keyfile' } });
    await scaling(1.25);
    ({ app } = await startOnOneCard(desktop, 'note', '# Note\n\nSome text.\n'));
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  test('the desktop’s text scaling at start and when it changes', async () => {
    await panelWidthIs(widthAt(1.25), 'large text at start');
    // The page lays itself out at the zoom: its own pixels are larger.
    const pageWidthIs = (zoom) => waitFor(async () => Math.abs((await app.driver.executeScript('return innerWidth')) - widthAt(zoom) / zoom) < 1,
      { message: `the page laid out at ${zoom}` });
    await pageWidthIs(1.25);
    await scaling(1.5);
    await panelWidthIs(widthAt(1.5), 'larger text');
    await pageWidthIs(1.5);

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

  test('⌘+ zooms on top of it, kept for the next start; ⌘0 puts it back', async () => {
    await desktop.x('xdotool', 'key', 'ctrl+plus');
    await panelWidthIs(widthAt(1.5 * 1.1), 'zoomed in');
    assert.equal(await storedZoom(), 1.1);

    await app.stop();
    app = await startProgram(desktop);
    await panelWidthIs(widthAt(1.5 * 1.1), 'zoomed in after a restart');

    await activatePanel(desktop);
    await waitFor(() => app.driver.executeScript('return document.hasFocus()'), { message: 'the page to have the focus' });
    await desktop.x('xdotool', 'key', 'ctrl+0');
    await panelWidthIs(widthAt(1.5), 'zoom put back');
    assert.equal(await storedZoom(), 1);
  });
});
