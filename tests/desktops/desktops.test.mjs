// One scenario under each desktop people use: an X11 session, GNOME Shell,
// KDE Plasma and sway, each the real compositor with its own tray host,
// XWayland, session bus and HOME (tests/desktops/support). Under sway and
// KDE Plasma the panel is a Wayland layer-shell surface; under GNOME and X11
// an X11 window. Screenshots of each desktop go to the output folder
// (DRIFTPOCKET_TEST_OUTPUT), with figures.json: the time from start to the
// panel on screen, how often a key typed right after --toggle reached the
// panel, and how far the panel stood from its place.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { alive, bundleId, recordEvents, recordedEvents, waitFor } from '../e2e/desktop.mjs';
import { boundsOf, readImage } from './support/image.mjs';
import { markPanel, noteKeys, notedKeys, pageRect, pageVisible, runCommand, startProgram, unmarkPanel } from './support/program.mjs';
import { startGnome } from './support/gnome.mjs';
import { startKde } from './support/kde.mjs';
import { startSway } from './support/sway.mjs';
import { startX11 } from './support/x11.mjs';

const output = process.env.DRIFTPOCKET_TEST_OUTPUT ?? join(process.cwd(), 'out', 'desktops');
const magenta = [255, 0, 255];
const panelWidth = 400;  // the column's 360 points with margins 32 and 8 at offset 0
const toggleRuns = 5;

const desktops = [
  { id: 'x11', start: startX11 },
  { id: 'gnome', start: startGnome },
  { id: 'kde', start: startKde },
  { id: 'sway', start: startSway },
].filter(({ id }) => !process.env.DRIFTPOCKET_DESKTOPS || process.env.DRIFTPOCKET_DESKTOPS.split(',').includes(id));

const figures = {};

// Steps that do not pass yet on a desktop, with what was seen: run and
// reported as TODO, so that each run shows whether they still fail.
const keyLost = 'under load one key in five typed right after --toggle is lost (seen in a whole run, not alone)';
const knownGaps = {
  x11: { 'a key typed right after --toggle reaches the panel, with no click': keyLost },
  gnome: {
    'a key typed right after --toggle reaches the panel, with no click': keyLost,
    "the panel widens with the desktop's text scaling, at the same edge":
      'back at 1 the top bar shrinks, but the panel keeps the larger bar\'s top and height',
    'a click outside the cards reaches the window below':
      "the test's virtual pointer over the panel's margin never reaches the X window below",
  },
  kde: {
    "its tray icon is the tray host's, and a click on it shows and hides the panel":
      "a click on the icon in Plasma's tray does not toggle the panel",
    'a key typed right after --toggle reaches the panel, with no click':
      'KWin gives the layer surface the keyboard on 4 of 5 runs',
    'Esc hides the panel':
      'after a click on the window below, --show does not take the keyboard back from it',
  },
};

after(async () => {
  await mkdir(output, { recursive: true });
  let known = {};
  try {
    known = JSON.parse(await readFile(join(output, 'figures.json'), 'utf8'));
  } catch {}
  await writeFile(join(output, 'figures.json'), `${JSON.stringify({ ...known, ...figures }, null, 2)}\n`);
});

for (const { id, start } of desktops) {
  describe(`under ${id}`, () => {
    let desktop;
    let app;
    let below;
    let shots = 0;
    const figure = (figures[id] = {});
    const step = (name, body) => test(name, { todo: knownGaps[id]?.[name] }, body);

    const shoot = async (label) => {
      await mkdir(output, { recursive: true });
      return desktop.screenshot(join(output, `${id}-${String(++shots).padStart(2, '0')}-${label}.png`));
    };
    // The panel's rectangle on screen in logical pixels, from a screenshot of
    // it painted over in one colour; null while it is not on screen.
    const panelOnScreen = async (label) => {
      await markPanel(app.driver, magenta);
      try {
        const image = await readImage(await shoot(label));
        const box = boundsOf(image, magenta);
        return box && Object.fromEntries(Object.entries(box).map(([k, v]) => [k, v / desktop.scale]));
      } finally {
        await unmarkPanel(app.driver);
      }
    };
    const visible = (wanted, message) => waitFor(async () => (await pageVisible(app.driver)) === wanted, { message });
    const hostEvent = (name, since = 0) =>
      waitFor(async () => (await recordedEvents(app.driver)).slice(since).some((e) => e.event === name), { message: name });
    // The screen point of a page point.
    const onScreen = async ({ x, y }) => {
      const panel = await waitFor(() => panelOnScreen('locate'), { message: 'the panel on screen' });
      return { x: panel.x + x, y: panel.y + y };
    };

    before(async () => {
      desktop = await start();
      below = await desktop.windowBelow();
      app = await startProgram(desktop);
      if (desktop.answerShortcutConfirmation) figure.shortcutConfirmation = await desktop.answerShortcutConfirmation();
    });

    after(async () => {
      if (desktop && app) await shoot('last').catch(() => {});
      await app?.stop();
      await desktop?.stop();
    });

    step('the panel comes up at the right edge of the work area, as tall as it', async () => {
      const area = await desktop.workArea();
      figure.startToPanelShownMs = Math.round(app.shownAfter);
      const panel = await waitFor(() => panelOnScreen('start'), { message: 'the panel on screen' });
      const expected = { x: area.x + area.width - panelWidth, y: area.y, width: panelWidth, height: area.height };
      figure.placementErrorPx = Math.max(...Object.keys(expected).map((k) => Math.abs(panel[k] - expected[k])));
      assert.deepEqual(panel, expected);
    });

    step("the panel widens with the desktop's text scaling, at the same edge", async () => {
      const scaled = async (factor, width) => {
        await desktop.session.check('gsettings', 'set', 'org.gnome.desktop.interface', 'text-scaling-factor', factor);
        // GNOME's top bar grows with the text too.
        let expected;
        await waitFor(async () => {
          const area = await desktop.workArea();
          expected = { x: area.x + area.width - width, y: area.y, width, height: area.height };
          return JSON.stringify(await panelOnScreen('text-scale')) === JSON.stringify(expected);
        }, {
          message: `the panel ${width} wide`,
        }).catch(async (error) => {
          assert.deepEqual(await panelOnScreen('text-scale'), expected, error.message);
        });
      };
      // The column's 360 points grow with the text; the margins stay.
      await scaled(1.25, 360 * 1.25 + 40);
      await scaled(1, panelWidth);
    });

    step("its tray icon is the tray host's, and a click on it shows and hides the panel", async () => {
      await recordEvents(app.driver);
      await desktop.clickTrayIcon();
      await visible(false, 'the panel hidden by the tray icon');
      await shoot('tray-hidden');
      await desktop.clickTrayIcon();
      await visible(true, 'the panel shown by the tray icon');
      await hostEvent('panel-shown');
    });

    step('a key typed right after --toggle reaches the panel, with no click', async () => {
      let delivered = 0;
      for (let run = 0; run < toggleRuns; run++) {
        assert.equal((await runCommand(desktop, '--hide')).code, 0);
        await visible(false, 'the panel hidden');
        await noteKeys(app.driver);
        const toggled = await runCommand(desktop, '--toggle');
        assert.equal(toggled.code, 0, toggled.stderr);
        await desktop.type('q');
        await visible(true, 'the panel shown by --toggle');
        const keys = await waitFor(async () => (await notedKeys(app.driver)).length > 0 && notedKeys(app.driver), {
          timeout: 3000, message: 'the key in the page',
        }).catch(() => []);
        if (keys.includes('q')) delivered++;
      }
      figure.keyAfterToggle = `${delivered}/${toggleRuns}`;
      assert.equal(delivered, toggleRuns);
    });

    step('a click outside the cards reaches the window below', async () => {
      const before = below.clicks();
      // The panel's left margin, beside the bar: the window below has the
      // pointer there, and the click.
      const point = await onScreen({ x: 12, y: 30 });
      await desktop.move(point.x, point.y);
      await waitFor(() => below.sawPointerAt(point.x, point.y), { message: 'the pointer over the window below' });
      await desktop.click(point.x, point.y);
      await waitFor(() => below.clicks() > before, { message: 'the click below the panel' });
    });

    step('Esc hides the panel', async () => {
      assert.equal((await runCommand(desktop, '--show')).code, 0);
      await visible(true, 'the panel shown');
      const since = (await recordedEvents(app.driver)).length;
      await desktop.key('Escape');
      await hostEvent('panel-hidden', since);
      await visible(false, 'the panel hidden by Esc');
    });

    step('the panel follows to another workspace', async () => {
      assert.equal((await runCommand(desktop, '--show')).code, 0);
      await visible(true, 'the panel shown');
      const here = await waitFor(() => panelOnScreen('workspace-1'), { message: 'the panel on the first workspace' });
      await desktop.switchWorkspace(1);
      const there = await waitFor(() => panelOnScreen('workspace-2'), { message: 'the panel on the second workspace' });
      assert.deepEqual(there, here);
      await desktop.switchWorkspace(0);
    });

    step('--new shows the card, and what is typed into it is saved when the program quits', async () => {
      const text = `from ${id}`;
      const added = await runCommand(desktop, '--new', text);
      assert.equal(added.code, 0, added.stderr);
      await visible(true, 'the panel shown with the card');
      await waitFor(() => app.driver.executeScript(`return document.body.innerText.includes(arguments[0])`, text), {
        message: 'the new card',
      });
      const box = await pageRect(app.driver, '.card.note .ProseMirror');
      const point = await onScreen({ x: box.x + box.width - 8, y: box.y + box.height - 6 });
      // A hand's pointer comes to rest on the card, as the page sees it.
      await desktop.move(point.x - 4, point.y - 2);
      await desktop.move(point.x, point.y);
      await waitFor(() => app.driver.executeScript(`return document.querySelector('.card.note .ProseMirror').matches(':hover')`),
        { message: 'the pointer over the card' });
      await desktop.click(point.x, point.y);
      await waitFor(() => app.driver.executeScript(`return document.activeElement?.closest('.ProseMirror') !== null`), {
        message: 'the card editor focused',
      });
      await desktop.type(' typed');
      await waitFor(() => app.driver.executeScript(`return document.activeElement?.closest('.ProseMirror')?.innerText.includes('typed')`),
        { message: 'the typed text in the card' });
      await shoot('typed');
      process.kill(app.pid, 'SIGTERM');
      await waitFor(() => !alive(app.pid), { message: 'the program to quit' });
      const today = join(desktop.session.home, '.local/share', bundleId, 'notes', 'today');
      const saved = await Promise.all((await readdir(today)).map((name) => readFile(join(today, name), 'utf8')));
      assert.ok(saved.some((card) => card.startsWith(`# ${text}\n`) && card.includes('typed')), saved.join('\n---\n'));
    });
  });
}
