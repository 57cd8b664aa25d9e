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
import { readFile, readdir } from 'node:fs/promises';
import { join } from 'node:path';
import { alive, bundleId, recordEvents, recordedEvents, waitFor } from '../e2e/desktop.mjs';
import { camera, chosen, recordFigures, recordLog } from './support/output.mjs';
import {
  noteKeys, notedKeys, notePointer, pagePointer, pageRect, pageVisible, panelOnScreen, panelPlace, panelWidth,
  placementError, runCommand, startProgram,
} from './support/program.mjs';
import { startGnome } from './support/gnome.mjs';
import { startKde } from './support/kde.mjs';
import { startSway } from './support/sway.mjs';
import { startX11 } from './support/x11.mjs';

const toggleRuns = 5;

const desktops = [
  { id: 'x11', start: startX11 },
  { id: 'gnome', start: startGnome },
  { id: 'kde', start: startKde },
  { id: 'sway', start: startSway },
].filter(({ id }) => chosen(id));

const figures = {};

// Steps a desktop's own behaviour makes impossible, with what was seen there.
const limits = {
  gnome: {
    'the click on the window below takes the keyboard from the panel':
      "mutter 43 picks an XWayland window by its whole rectangle, not its input shape: XWayland hands the click to the " +
      'window below (xev reports it), but mutter, whose actor at that point is the panel\'s surface, keeps the keyboard ' +
      'with the panel',
  },
  sway: {
    'the click on the window below takes the keyboard from the panel':
      'sway 1.7 gives a layer surface on the overlay layer the keyboard back at once after every click elsewhere ' +
      '(wl_keyboard leave, then enter), whether it asks for it on demand or exclusively; only hiding the panel frees it',
  },
};

after(() => recordFigures(figures));

for (const { id, start } of desktops) {
  describe(`under ${id}`, () => {
    let desktop;
    let app;
    let below;
    let shoot;
    const figure = (figures[id] = {});
    const step = (name, body) => test(name, { skip: limits[id]?.[name] }, body);
    const panel = (label) => panelOnScreen(app.driver, shoot, label);
    const visible = (wanted, message) => waitFor(async () => (await pageVisible(app.driver)) === wanted, { message });
    const hostEvent = (name, since = 0) =>
      waitFor(async () => (await recordedEvents(app.driver)).slice(since).some((e) => e.event === name), { message: name });
    // The screen point of a page point.
    const onScreen = async ({ x, y }) => {
      const { x: left, y: top } = await waitFor(() => panel('locate'), { message: 'the panel on screen' });
      return { x: left + x, y: top + y };
    };

    before(async () => {
      desktop = await start();
      shoot = camera(desktop, id);
      below = await desktop.windowBelow();
      app = await startProgram(desktop);
      if (desktop.answerShortcutConfirmation) figure.shortcutConfirmation = await desktop.answerShortcutConfirmation();
    });

    after(async () => {
      if (desktop && app) await shoot('last').catch(() => {});
      await app?.stop();
      await desktop?.stop();
      if (desktop) await recordLog(id, desktop.session.log());
    });

    step('the panel comes up at the right edge of the work area, as tall as it', async () => {
      const area = await desktop.workArea();
      figure.startToPanelShownMs = Math.round(app.shownAfter);
      const seen = await waitFor(() => panel('start'), { message: 'the panel on screen' });
      const expected = panelPlace(area);
      figure.placementErrorPx = placementError(seen, expected);
      assert.deepEqual(seen, expected);
    });

    step("the panel widens with the desktop's text scaling, at the same edge", async () => {
      const scaled = async (factor, width) => {
        await desktop.session.check('gsettings', 'set', 'org.gnome.desktop.interface', 'text-scaling-factor', factor);
        // GNOME's top bar grows with the text too.
        let expected;
        await waitFor(async () => {
          expected = panelPlace(await desktop.workArea(), width);
          return JSON.stringify(await panel('text-scale')) === JSON.stringify(expected);
        }, {
          message: `the panel ${width} wide`,
        }).catch(async (error) => {
          assert.deepEqual(await panel('text-scale'), expected, error.message);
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
      const lost = [];
      for (let run = 0; run < toggleRuns; run++) {
        assert.equal((await runCommand(desktop, '--hide')).code, 0);
        await visible(false, 'the panel hidden');
        await noteKeys(app.driver);
        const toggled = await runCommand(desktop, '--toggle');
        assert.equal(toggled.code, 0, toggled.stderr);
        await desktop.type('q');
        await visible(true, 'the panel shown by --toggle');
        const keys = await waitFor(async () => (await notedKeys(app.driver)).length > 0 && notedKeys(app.driver), {
          message: 'the key in the page',
        }).catch(() => []);
        if (keys.includes('q')) delivered++;
        // Where the keyboard was, as the page and the desktop tell.
        else lost.push({ run: run + 1, pageFocused: await app.driver.executeScript('return document.hasFocus()'),
          desktop: await desktop.keyboardFocus?.() });
      }
      figure.keyAfterToggle = `${delivered}/${toggleRuns}`;
      if (lost.length) figure.keysLost = lost;
      assert.equal(delivered, toggleRuns, JSON.stringify(lost));
    });

    step('a click outside the cards reaches the window below', async () => {
      const before = below.clicks();
      // The panel's left margin, clear of the title bar the desktop gives the
      // window below: that window has the pointer there, and the click.
      const point = await onScreen({ x: 12, y: 200 });
      await desktop.move(point.x, point.y);
      await waitFor(() => below.sawPointerAt(point.x, point.y), { message: 'the pointer over the window below' });
      await desktop.click(point.x, point.y);
      await waitFor(() => below.clicks() > before, { message: 'the click below the panel' });
    });

    step('the click on the window below takes the keyboard from the panel', async () => {
      await waitFor(async () => !(await app.driver.executeScript('return document.hasFocus()')), {
        message: 'the panel to lose the keyboard',
      });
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
      const here = await waitFor(() => panel('workspace-1'), { message: 'the panel on the first workspace' });
      await desktop.switchWorkspace(1);
      const there = await waitFor(() => panel('workspace-2'), { message: 'the panel on the second workspace' });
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
      // A hand's pointer comes to rest on the card's text, as the page sees
      // it: over the body, whose editor may not be built yet (the text then
      // drawn in its place takes no pointer; a press builds the editor).
      await notePointer(app.driver);
      await desktop.move(point.x - 4, point.y - 2);
      await desktop.move(point.x, point.y);
      await waitFor(() => app.driver.executeScript(`return document.querySelector('.card.note .note-body').matches(':hover')`),
        { message: 'the pointer over the card' }).catch(async (error) => {
        const now = await pageRect(app.driver, '.card.note .ProseMirror');
        throw new Error(`${error.message}; the pointer at ${JSON.stringify(point)}, where the page has it: ` +
          `${JSON.stringify(await pagePointer(app.driver))}; the card's text measured ${JSON.stringify(box)}, now ${JSON.stringify(now)}`);
      });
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
