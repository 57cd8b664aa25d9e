// The panel window on a real X server: where it stands, hiding, click-through
// and focus.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { call, panelWindow, recordEvents, recordedEvents, screen, startDesktop, startProgram, waitFor, workArea } from './desktop.mjs';

// The page reports its own content bounds as its layout changes; keeps them
// from the host so that a test can set its own.
function holdPageBounds(driver) {
  return driver.executeScript(
    `const handler = window.webkit.messageHandlers.driftpocket;
     if (handler.__boundsHeld) return;
     const post = handler.postMessage.bind(handler);
     handler.postMessage = (message) =>
       message?.command === 'set_content_bounds' && !message.test ? Promise.resolve('null') : post(message);
     handler.__boundsHeld = true;`,
  );
}

function setContentBounds(driver, args) {
  return driver.executeAsyncScript(
    `const [args, done] = arguments;
     window.webkit.messageHandlers.driftpocket.postMessage({ command: 'set_content_bounds', args, test: true })
       .then((answer) => done(JSON.parse(answer)), (e) => done(String(e)));`,
    args,
  );
}

const bounds = { top: 96, left: 32, right: 392, bottom: 500 };

describe('panel window', () => {
  let desktop;
  let below;
  let app;

  before(async () => {
    desktop = await startDesktop();
    // A window under the panel that reports the clicks it receives.
    below = desktop.spawn('xev', ['-geometry', `${screen.width}x${screen.height}+0+0`, '-event', 'button', '-name', 'below']);
    await waitFor(async () => (await desktop.x('xdotool', 'search', '--name', '^below$')).trim(), { message: 'the window below' });
    app = await startProgram(desktop);
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  test('stands at the right edge of the work area, as tall as it, 400 wide, shown and focused', async () => {
    const area = await workArea(desktop);
    assert.equal(area.y, screen.topBar, 'the window manager reserves the top bar');
    const panel = await waitFor(async () => {
      const w = await panelWindow(desktop);
      return w?.viewable && w.x === area.x + area.width - 400 && w.height === area.height && w;
    }, { message: 'the panel in place' });
    assert.deepEqual(
      { x: panel.x, y: panel.y, width: panel.width, height: panel.height },
      { x: area.x + area.width - 400, y: area.y, width: 400, height: area.height },
    );
    const active = await waitFor(async () => (await desktop.x('xdotool', 'getactivewindow')).trim(), { message: 'an active window' });
    assert.equal(Number(active), Number(panel.id));
  });

  test("the page's text and code are set in the desktop's own font stacks", async () => {
    const fonts = await app.driver.executeScript(
      `const code = document.body.appendChild(document.createElement('div'));
       code.className = 'ProseMirror';
       code.innerHTML = '<pre><code>x</code></pre>';
       const fonts = { text: getComputedStyle(document.body).fontFamily, code: getComputedStyle(code.querySelector('code')).fontFamily };
       code.remove();
       return fonts;`,
    );
    assert.deepEqual(fonts, { text: 'system-ui, sans-serif', code: 'monospace' });
  });

  test('move_panel moves the window sideways and clamps', async () => {
    const area = await workArea(desktop);
    const maxOffset = area.width - 376;
    const table = [
      [100, false, 100],
      [-50, false, -6],
      [-50, true, 0],
      [5000, false, maxOffset + 6],
      [5000, true, maxOffset],
    ];
    for (const [offset, done, applied] of table) {
      assert.deepEqual(await call(app.driver, 'move_panel', { offset, done }), { value: applied });
    }
    // offset 100: 424 wide (both margins 32), its right edge 100 + 8 - 32 points left of the work area's.
    await call(app.driver, 'move_panel', { offset: 100, done: false });
    await waitFor(async () => {
      const w = await panelWindow(desktop);
      return w.width === 424 && w.x + w.width === area.x + area.width - 76;
    }, { message: 'the moved panel' });
    await call(app.driver, 'move_panel', { offset: 0, done: true });
    await waitFor(async () => {
      const w = await panelWindow(desktop);
      return w.width === 400 && w.x === area.x + area.width - 400;
    }, { message: 'the panel back home' });
  });

  test('a click outside the content reaches the window below, one inside reaches the page', async () => {
    const { driver } = app;
    const panel = await panelWindow(desktop);
    await driver.executeScript(
      `window.__clicks = [];
       document.addEventListener('mousedown', (e) => window.__clicks.push([e.clientX, e.clientY]), true);`,
    );
    await holdPageBounds(driver);
    const setBounds = (b) => setContentBounds(driver, b);
    assert.equal(await setBounds(bounds), null);
    const clicksBelow = () => (below.output.match(/ButtonPress event/g) ?? []).length;
    const pageClicks = async () => (await driver.executeScript('return window.__clicks')).length;

    // In the left margin: once the watcher has seen the pointer there, the click passes through.
    await desktop.x('xdotool', 'mousemove', panel.x + 20, panel.y + 200);
    const before = await pageClicks();
    await waitFor(async () => {
      await setBounds(bounds);
      await desktop.x('xdotool', 'click', '1');
      return clicksBelow() > 0;
    }, { interval: 100, message: 'a click to pass through' });
    assert.match(below.output, new RegExp(`root:\\(${panel.x + 20},${panel.y + 200}\\)`));

    // On the content the page takes it again.
    await desktop.x('xdotool', 'mousemove', panel.x + 100, panel.y + 200);
    const passed = clicksBelow();
    await waitFor(async () => {
      await setBounds(bounds);
      await desktop.x('xdotool', 'click', '1');
      return (await pageClicks()) > before;
    }, { interval: 100, message: 'a click on the content to reach the page' });
    const clicks = await driver.executeScript('return window.__clicks');
    assert.deepEqual(clicks.at(-1), [100, 200]);
    // And only the click that raced the watcher (if any) went below meanwhile.
    assert.ok(clicksBelow() - passed <= 1);
    await setBounds({ top: 0, left: 0, right: 0, bottom: 0 });
  });

  test('focus changes reach the page as window-focus', async () => {
    const { driver } = app;
    const belowId = (await desktop.x('xdotool', 'search', '--name', '^below$')).trim();
    const panel = await panelWindow(desktop);
    await desktop.x('xdotool', 'windowactivate', panel.id);
    await waitFor(async () => Number((await desktop.x('xdotool', 'getactivewindow')).trim()) === Number(panel.id), {
      message: 'the panel active',
    });
    await recordEvents(driver);
    await desktop.x('xdotool', 'windowactivate', belowId);
    await waitFor(async () => (await recordedEvents(driver)).some((e) => e.event === 'window-focus' && e.payload === false), {
      message: 'window-focus false',
    });
    await desktop.x('xdotool', 'windowactivate', panel.id);
    await waitFor(async () => (await recordedEvents(driver)).some((e) => e.event === 'window-focus' && e.payload === true), {
      message: 'window-focus true',
    });
  });

  test('in the background the page hears the pointer on its content as native-hover; while key, nothing', async () => {
    const { driver } = app;
    const panel = await panelWindow(desktop);
    const belowId = (await desktop.x('xdotool', 'search', '--name', '^below$')).trim();
    const activate = async (id) => {
      await desktop.x('xdotool', 'windowactivate', id);
      await waitFor(async () => Number((await desktop.x('xdotool', 'getactivewindow')).trim()) === Number(id), {
        message: `window ${id} active`,
      });
    };
    const moveTo = (x, y) => desktop.x('xdotool', 'mousemove', panel.x + x, panel.y + y);
    const hovers = async () =>
      (await recordedEvents(driver)).filter((e) => e.event === 'native-hover').map((e) => e.payload);
    const until = (last, message) =>
      waitFor(async () => {
        const seen = await hovers();
        return seen.length > 0 && JSON.stringify(seen.at(-1)) === JSON.stringify(last) && seen;
      }, { message });

    await holdPageBounds(driver);
    await setContentBounds(driver, bounds);
    await moveTo(20, 200);
    await activate(belowId);
    await recordEvents(driver);

    await moveTo(100, 200);
    await until([100, 200], 'a point on the content');
    await moveTo(150, 250);
    await until([150, 250], 'the next point');
    await moveTo(20, 250);
    await until(null, 'null off the content');
    await moveTo(10, 300); // still the margin: nothing to tell
    await moveTo(120, 300);
    const background = await until([120, 300], 'a point on the content again');
    assert.deepEqual(background.slice(background.findIndex((p) => p?.[0] === 100)), [[100, 200], [150, 250], null, [120, 300]]);

    await activate(panel.id);
    await until(null, 'null once the panel is key');
    await moveTo(200, 320);
    await moveTo(210, 330);
    await activate(belowId);
    const resumed = await until([210, 330], 'points again in the background');
    assert.deepEqual(resumed.slice(resumed.lastIndexOf(null)), [null, [210, 330]], 'nothing while the panel was key');
    await activate(panel.id);
    await setContentBounds(driver, { top: 0, left: 0, right: 0, bottom: 0 });
  });

  test('hide_panel without finish_hide hides the window about 500 ms later', async () => {
    const { driver } = app;
    // The page must not answer: hold panel-hiding back from it.
    await recordEvents(driver, ['panel-hiding']);
    assert.deepEqual(await call(driver, 'hide_panel'), { value: null });
    const log = await waitFor(async () => {
      const events = await recordedEvents(driver);
      return events.some((e) => e.event === 'panel-hidden') && events;
    }, { message: 'panel-hidden' });
    const names = log.map((e) => e.event);
    assert.deepEqual(names.filter((n) => n.startsWith('panel-hid')), ['panel-hiding', 'panel-hidden']);
    const waited = log.find((e) => e.event === 'panel-hidden').at - log.find((e) => e.event === 'panel-hiding').at;
    assert.ok(waited >= 450 && waited < 3000, `hidden after ${waited} ms`);
    await waitFor(async () => !(await panelWindow(desktop))?.viewable, { message: 'the window to be unmapped' });
  });

  test('the next show fits a work area that changed while the program ran', async () => {
    const area = await desktop.reserveTop(60);
    await desktop.x('xdotool', 'key', 'super+alt+n');
    const panel = await waitFor(async () => {
      const w = await panelWindow(desktop);
      return w?.viewable && w.y === area.y && w.height === area.height && w;
    }, { message: 'the panel below the taller bar' });
    assert.equal(panel.x, area.x + area.width - 400);
  });
});
