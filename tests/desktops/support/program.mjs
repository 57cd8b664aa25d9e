// The real program on a desktop under test, driven through WebKitWebDriver
// as the desktop tests in tests/e2e drive it, and what the tests look at in
// its page.
import { copyFile, chmod } from 'node:fs/promises';
import { basename, join } from 'node:path';
import { alive, createSession, descendantNamed, freePort, program, waitFor } from '../../e2e/desktop.mjs';
import { boundsOf, readImage } from './image.mjs';

// The panel's width at the start: the column's 360 points with margins 32 and 8.
export const panelWidth = 400;
const magenta = [255, 0, 255];

// A program of the build where the session's user can run it: a copy in the
// session's folder when that user is not the one running the tests.
export async function installProgram(session, path = program) {
  if (!session.user) return path;
  const copy = join(session.dir, basename(path));
  await copyFile(path, copy);
  await chmod(copy, 0o755);
  return copy;
}

// Starts the program on the desktop through WebKitWebDriver, with more
// environment if given; answers once its board is ready and its panel on
// screen, with the time that took from the driver's request.
export async function startProgram(desktop, { env } = {}) {
  const { session } = desktop;
  const port = await freePort();
  const driverProcess = session.spawn('WebKitWebDriver', [`--port=${port}`], { env });
  const url = `http://127.0.0.1:${port}`;
  await waitFor(async () => (await fetch(`${url}/status`)).ok, { message: 'WebKitWebDriver' });
  const asked = performance.now();
  const driver = await createSession(url, desktop.program, ['--automation']);
  const pid = await waitFor(() => descendantNamed(driverProcess.pid, 'driftpocket'), { message: 'the program process' });
  // A program that ended leaves the driver waiting for it.
  const running = (check) => async () => {
    if (!alive(pid)) throw new Error(`the program ended: ${driverProcess.output}`);
    return check();
  };
  await waitFor(running(() => driver.executeScript(`return document.body.dataset.board === 'ready'`)), {
    timeout: 60000, message: 'the board',
  });
  await waitFor(running(() => pageVisible(driver)), { message: 'the panel on screen' });
  const shownAfter = performance.now() - asked;
  return {
    driver,
    pid,
    shownAfter,
    driverProcess,
    async stop() {
      try {
        await driver.quit();
      } catch {}
      await waitFor(() => !alive(pid), { timeout: 5000, message: 'the program to end' }).catch(() => {
        try {
          process.kill(pid, 'SIGKILL');
        } catch {}
      });
    },
  };
}

// Runs the program's command line on the desktop (as a keyboard shortcut of
// the desktop would): { code, stdout, stderr }.
export function runCommand(desktop, ...args) {
  return desktop.session.run(desktop.program, args);
}

// Whether the window system has the panel on screen, as the page hears it.
export async function pageVisible(driver) {
  return (await driver.executeScript('return document.visibilityState')) === 'visible';
}

// Every key that reaches the page from now on is noted.
export function noteKeys(driver) {
  return driver.executeScript(
    `window.__keys = [];
     if (!window.__keysNoted) window.addEventListener('keydown', (e) => window.__keys.push(e.key), true);
     window.__keysNoted = true;`,
  );
}

export const notedKeys = (driver) => driver.executeScript('return window.__keys ?? []');

// Where the page has the pointer: the innermost element under it, as
// tag.class, and the page point of the last move it heard of since
// notePointer().
export function notePointer(driver) {
  return driver.executeScript(
    `window.__pointer = null;
     if (!window.__pointerNoted) addEventListener('pointermove', (e) => (window.__pointer = [e.clientX, e.clientY]), true);
     window.__pointerNoted = true;`,
  );
}

export function pagePointer(driver) {
  return driver.executeScript(
    `const element = [...document.querySelectorAll(':hover')].pop();
     const over = element ? element.tagName.toLowerCase() + (element.className ? '.' + element.className : '') : 'nothing';
     return { over, lastMove: window.__pointer ?? null };`,
  );
}

// Paints the whole panel one opaque colour, so that a screenshot shows the
// window's own rectangle; answers once the page has drawn it.
export function markPanel(driver, colour = magenta) {
  return driver.executeAsyncScript(
    `const [colour, done] = arguments;
     let mark = document.getElementById('test-mark');
     if (!mark) {
       mark = document.body.appendChild(document.createElement('div'));
       mark.id = 'test-mark';
       mark.style.cssText = 'position: fixed; inset: 0; z-index: 2147483647; pointer-events: none;';
     }
     mark.style.background = 'rgb(' + colour.join(',') + ')';
     requestAnimationFrame(() => requestAnimationFrame(() => done(null)));`,
    colour,
  );
}

export function unmarkPanel(driver) {
  return driver.executeScript(`document.getElementById('test-mark')?.remove()`);
}

// The page's rectangle of the first element the selector finds, once nothing
// on the page moves: a card sliding in stands up to 44 pixels right of its place.
export async function pageRect(driver, selector) {
  await waitFor(() => driver.executeScript('return document.getAnimations().every((a) => a.playState !== "running" && !a.pending)'),
    { message: 'the page to hold still' });
  return driver.executeScript(
    `const box = document.querySelector(arguments[0])?.getBoundingClientRect();
     return box && { x: box.x, y: box.y, width: box.width, height: box.height };`,
    selector,
  );
}

// The panel's rectangle on screen, from a screenshot that shoot(label) takes
// of it painted over in one colour; null while it is not on screen. Every
// desktop's screenshots here are in logical pixels (KWin's at any scale too).
export async function panelOnScreen(driver, shoot, label) {
  await markPanel(driver);
  try {
    return boundsOf(await readImage(await shoot(label)), magenta);
  } finally {
    await unmarkPanel(driver);
  }
}

// Where the panel belongs on a work area: at its right edge, as tall as it.
export const panelPlace = (area, width = panelWidth) =>
  ({ x: area.x + area.width - width, y: area.y, width, height: area.height });

// How far a rectangle stands from where it belongs: the largest difference
// of its edges' places and its sizes, in logical pixels.
export const placementError = (seen, expected) =>
  Math.max(...Object.keys(expected).map((key) => Math.abs(seen[key] - expected[key])));
