// The real program on a desktop under test, driven through WebKitWebDriver
// as the desktop tests in tests/e2e drive it, and what the tests look at in
// its page.
import { copyFile, chmod } from 'node:fs/promises';
import { createServer } from 'node:net';
import { basename, join } from 'node:path';
import { alive, createSession, descendantNamed, program, waitFor } from '../../e2e/desktop.mjs';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

// A program of the build where the session's user can run it: a copy in the
// session's folder when that user is not the one running the tests.
export async function installProgram(session, path = program) {
  if (!session.user) return path;
  const copy = join(session.dir, basename(path));
  await copyFile(path, copy);
  await chmod(copy, 0o755);
  return copy;
}

// Starts the program on the desktop through WebKitWebDriver; answers once its
// board is ready and its panel on screen, with the time that took from the
// driver's request.
export async function startProgram(desktop) {
  const { session } = desktop;
  const port = await freePort();
  const driverProcess = session.spawn('WebKitWebDriver', [`--port=${port}`]);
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

// Paints the whole panel one opaque colour, so that a screenshot shows the
// window's own rectangle; answers once the page has drawn it.
export function markPanel(driver, colour = [255, 0, 255]) {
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

// The page's rectangle of the first element the selector finds.
export function pageRect(driver, selector) {
  return driver.executeScript(
    `const box = document.querySelector(arguments[0])?.getBoundingClientRect();
     return box && { x: box.x, y: box.y, width: box.width, height: box.height };`,
    selector,
  );
}
