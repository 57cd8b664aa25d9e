// A throw-away desktop for the real program: its own X server (Xvfb) with
// openbox and xcompmgr, its own session bus and an empty HOME. The program is
// started by WebKitWebDriver with --automation, so a test drives its real
// web view through selenium-webdriver.
//
//   DRIFTPOCKET_PROGRAM  the built program (set by ctest)
import { spawn, execFile } from 'node:child_process';
import { chmod, mkdtemp, mkdir, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { readdirSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { WebDriver, Capabilities } from 'selenium-webdriver';
import { Executor, HttpClient } from 'selenium-webdriver/http/index.js';

const run = promisify(execFile);

export const program = process.env.DRIFTPOCKET_PROGRAM;
export const bundleId = process.env.DRIFTPOCKET_BUNDLE_ID ?? 'app.driftpocket.Driftpocket';
export const screen = { width: 1440, height: 900, topBar: 24 };

// Polls until check() answers something truthy; fails with the message and
// the last answer when the deadline passes.
export async function waitFor(check, { timeout = 15000, interval = 50, message = 'condition' } = {}) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await check();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${message}; last: ${last?.stack ?? JSON.stringify(last)}`);
    await new Promise((resolve) => setTimeout(resolve, interval));
  }
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

// Starts a helper in a process group of its own, so that stopHelper() ends it
// and whatever it started.
export function startHelper(command, args, options = {}) {
  const child = spawn(command, args, { detached: true, stdio: ['ignore', 'pipe', 'pipe'], ...options });
  child.output = '';
  child.stdout?.on('data', (chunk) => (child.output += chunk));
  child.stderr?.on('data', (chunk) => (child.output += chunk));
  child.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return child;
}

// Ends a helper and its process group: politely, then for sure.
export async function stopHelper(child, { wait = 5000 } = {}) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  try {
    process.kill(-child.pid, 'SIGTERM');
  } catch {
    return;
  }
  const ended = await Promise.race([child.exited, new Promise((r) => setTimeout(() => r(null), wait))]);
  if (!ended) {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {}
    await child.exited;
  }
}

function firstLine(child, what) {
  return waitFor(() => child.output.includes('\n') && child.output.split('\n')[0].trim(), { message: what });
}

const openboxConfig = (topBar, desktops) => `<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
${desktops ? `  <desktops><number>${desktops}</number></desktops>\n` : ''}  <margins><top>${topBar}</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
</openbox_config>
`;

// Brings up X, the window manager, the compositor and a session bus, with a
// fresh HOME. A top margin of the window manager stands in for a top bar, so
// the work area is smaller than the screen. desktops: how many workspaces
// the window manager offers (its own default when not given); env: more
// variables for everything started on this desktop; accessible: programs
// publish their accessibility tree (on the session's accessibility bus), as
// they do for a screen reader.
export async function startDesktop({ desktops, env: extraEnv = {}, accessible = false } = {}) {
  const home = await mkdtemp(join(tmpdir(), 'driftpocket-e2e-'));
  const helpers = [];
  // Whatever came up is taken down again when a later step fails.
  const stopAll = async () => {
    for (const helper of helpers.slice().reverse()) await stopHelper(helper);
    await rm(home, { recursive: true, force: true });
  };
  try {
    const xvfb = startHelper('Xvfb', ['-displayfd', '3', '-screen', '0', `${screen.width}x${screen.height}x24`, '-nolisten', 'tcp'], {
      stdio: ['ignore', 'pipe', 'pipe', 'pipe'],
    });
    helpers.push(xvfb);
    let displayNumber = '';
    xvfb.stdio[3].on('data', (chunk) => (displayNumber += chunk));
    await waitFor(() => displayNumber.includes('\n'), { message: 'Xvfb' });
    const display = `:${displayNumber.trim()}`;

    for (const dir of ['.config', '.local/share', '.cache', 'runtime']) await mkdir(join(home, dir), { recursive: true, mode: 0o700 });
    const env = {
      PATH: process.env.PATH,
      HOME: home,
      DISPLAY: display,
      XDG_CONFIG_HOME: join(home, '.config'),
      XDG_DATA_HOME: join(home, '.local/share'),
      XDG_CACHE_HOME: join(home, '.cache'),
      XDG_RUNTIME_DIR: join(home, 'runtime'),
      ...(accessible ? {} : { NO_AT_BRIDGE: '1' }),
      LANG: 'C.UTF-8',
      ...extraEnv,
    };
    const bus = startHelper('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { env });
    helpers.push(bus);
    env.DBUS_SESSION_BUS_ADDRESS = await firstLine(bus, 'the session bus');

    const rc = join(home, 'openbox-rc.xml');
    await writeFile(rc, openboxConfig(screen.topBar, desktops));
    await waitFor(async () => (await run('xprop', ['-root'], { env })).stdout, { message: 'the display to answer' });
    // Now and then openbox ends with "Failed to open the display" just after
    // Xvfb reported it ready (seen while other X servers started beside it):
    // it is started again until it runs. Under heavy load it has also been
    // seen to hold the server grabbed at its start and never let go, every
    // other client waiting on it: one that does not answer in time is ended
    // and started again.
    await waitFor(async () => {
      let openbox = helpers.findLast((helper) => helper.spawnargs[0] === 'openbox');
      if (!openbox || openbox.exitCode !== null || openbox.signalCode !== null) {
        openbox = startHelper('openbox', ['--config-file', rc], { env });
        helpers.push(openbox);
      }
      try {
        return (await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env, timeout: 5000 })).stdout.includes('window id');
      } catch (error) {
        if (error.killed) await stopHelper(openbox);
        throw error;
      }
    }, { message: 'openbox', timeout: 60000 });
    helpers.push(startHelper('xcompmgr', [], { env }));

    const desktop = {
      home,
      display,
      env,
      dataFolder: join(home, '.local/share', bundleId),
      helpers,
      async x(command, ...args) {
        return (await run(command, args.map(String), { env })).stdout;
      },
      // Has the window manager keep the top `pixels` of the screen for a bar,
      // as a panel added at run time would; answers once the work area shows it.
      async reserveTop(pixels) {
        await writeFile(rc, openboxConfig(pixels, desktops));
        await run('openbox', ['--reconfigure'], { env });
        return waitFor(async () => (await workArea(desktop)).y === pixels && workArea(desktop), { message: `a top bar of ${pixels} px` });
      },
      // Starts a further X client on this desktop; stopped with the desktop.
      spawn(command, args) {
        const child = startHelper(command, args, { env });
        helpers.push(child);
        return child;
      },
      stop: stopAll,
    };
    return desktop;
  } catch (error) {
    await stopAll();
    throw error;
  }
}

// A launcher of the program without the capabilities that let root read
// and write every file, so that the folder's modes bind it as they bind any
// other user. Answers its path, for startProgram's `binary`.
export async function launcherBoundByFileModes(desktop) {
  const launcher = join(desktop.home, 'launch-bound-by-modes');
  await writeFile(
    launcher,
    `#!/bin/sh\nexec setpriv --bounding-set=-dac_override,-dac_read_search --inh-caps=-dac_override,-dac_read_search -- "${program}" "$@"\n`,
  );
  await chmod(launcher, 0o755);
  return launcher;
}

// Starts WebKitWebDriver on a free port of this desktop.
export async function startDriver(desktop) {
  const port = await freePort();
  const driverProcess = desktop.spawn('WebKitWebDriver', [`--port=${port}`]);
  const url = `http://127.0.0.1:${port}`;
  await waitFor(async () => (await fetch(`${url}/status`)).ok, { message: 'WebKitWebDriver' });
  return { url, process: driverProcess };
}

// Asks the driver for a session that runs binary with args; browserName is
// the application name the binary gives its automation session.
export function createSession(url, binary, args, browserName = 'Driftpocket') {
  const capabilities = new Capabilities({
    browserName,
    'webkitgtk:browserOptions': { binary, args },
  });
  return WebDriver.createSession(new Executor(new HttpClient(url)), capabilities);
}

// Starts the program through WebKitWebDriver and answers the session once
// the page has loaded. binary: what the driver starts (a wrapper of the
// program, say); another WebKitGTK program names itself (browserName) and its
// process (processName).
export async function startProgram(desktop, { binary = program, browserName, processName = 'driftpocket' } = {}) {
  const { url, process: driverProcess } = await startDriver(desktop);
  const driver = await createSession(url, binary, ['--automation'], browserName);
  await waitFor(async () => (await driver.executeScript('return document.readyState')) === 'complete', {
    message: 'the page to load',
  });
  const pid = await waitFor(() => descendantNamed(driverProcess.pid, processName), { message: 'the program process' });
  return {
    driver,
    pid,
    driverProcess,
    async stop() {
      try {
        await driver.quit();
      } catch {}
      await waitFor(() => !alive(pid), { timeout: 5000, message: 'the program to end' }).catch(() => process.kill(pid, 'SIGKILL'));
      await stopHelper(driverProcess);
    },
  };
}

// One process as /proc/<pid>/stat tells it. /proc is read synchronously
// here: it answers from memory, and node's asynchronous reads would go
// through its thread pool, costing the machine more than the reads
// themselves while a start-up is being timed.
export function processStat(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return {
    pid: Number(pid),
    comm: text.slice(text.indexOf('(') + 1, text.lastIndexOf(')')),
    state: fields[0],
    ppid: Number(fields[1]),
    cpuTicks: Number(fields[11]) + Number(fields[12]),
    startTicks: Number(fields[19]),
  };
}

// The live process root and every live process below it.
export function processFamily(root) {
  const all = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = processStat(entry);
      if (stat.state !== 'Z') all.push(stat);
    } catch {}
  }
  const members = new Set([root]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const p of all)
      if (members.has(p.ppid) && !members.has(p.pid)) {
        members.add(p.pid);
        grew = true;
      }
  }
  return all.filter((p) => members.has(p.pid));
}

// The pid of a live process below root whose command name is name.
export function descendantNamed(root, name) {
  return processFamily(root).find((p) => p.comm === name && p.pid !== root)?.pid;
}

// Alive and not a zombie waiting for its parent.
export function alive(pid) {
  try {
    process.kill(pid, 0);
  } catch {
    return false;
  }
  try {
    return !/\) Z /.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

// The text of a rejection of the bridge, read as the page's bridge module
// reads it (the host sends its error text as a JSON string), in page source.
export const BRIDGE_ERROR_TEXT = `(e) => {
  const text = typeof e === 'string' ? e : e.message;
  try { const parsed = JSON.parse(text); return typeof parsed === 'string' ? parsed : text; } catch { return text; }
}`;

// Calls a host command over the real bridge; answers { value } (read from
// the JSON text the host answers with) or { error } with the rejection as
// the page wrapper sees it.
export function call(driver, command, args = {}) {
  return driver.executeAsyncScript(
    `const [command, args, done] = arguments;
     const errorText = ${BRIDGE_ERROR_TEXT};
     window.webkit.messageHandlers.driftpocket.postMessage({ command, args })
       .then((answer) => done({ value: JSON.parse(answer) }), (e) => done({ error: errorText(e) }));`,
    command,
    args,
  );
}

// Puts a recorder in front of the page's event dispatcher: every host event
// is logged with its time; events named in `held` are not passed on, so
// the page does not react to them.
export function recordEvents(driver, held = []) {
  return driver.executeScript(
    `const held = new Set(arguments[0]);
     const log = (window.__hostEvents = []);
     let page = window.__driftpocket;
     const recorder = { dispatch(event, payload) {
       log.push({ event, payload, at: performance.now() });
       if (!held.has(event)) page?.dispatch(event, payload);
     } };
     Object.defineProperty(window, '__driftpocket', {
       configurable: true, get: () => recorder, set: (value) => { page = value; } });`,
    held,
  );
}

export function recordedEvents(driver) {
  return driver.executeScript('return window.__hostEvents ?? []');
}

// The panel's X window and its geometry as the X server sees it: the largest
// window of that name (the tray's own small windows may share it).
// The ids of the windows a search finds. xdotool walks the window tree and
// fails with BadWindow when a window goes while it does (a tooltip, a
// menu): the search is made again.
async function searchWindows(desktop, ...terms) {
  for (let attempt = 1; ; attempt++) {
    try {
      return (await desktop.x('xdotool', 'search', ...terms)).trim().split('\n').filter(Boolean);
    } catch (error) {
      if (attempt === 5 || !String(error.message).includes('BadWindow')) throw error;
    }
  }
}

export async function panelWindow(desktop) {
  const ids = await searchWindows(desktop, '--name', '^Driftpocket$');
  let panel;
  for (const id of ids) {
    const info = await desktop.x('xwininfo', '-id', id).catch(() => '');
    const number = (label) => Number(info.match(new RegExp(`${label}:\\s+(-?\\d+)`))?.[1]);
    const geometry = {
      id,
      x: number('Absolute upper-left X'),
      y: number('Absolute upper-left Y'),
      width: number('Width'),
      height: number('Height'),
      viewable: /Map State: IsViewable/.test(info),
    };
    if (geometry.width * geometry.height > (panel ? panel.width * panel.height : 0)) panel = geometry;
  }
  return panel;
}

// Makes the panel the active window and waits until it is. By the panel's
// own id: GDK's hidden leader window shares its name and never becomes active.
export async function activatePanel(desktop) {
  const panel = await waitFor(() => panelWindow(desktop), { message: 'the panel window' });
  await desktop.x('xdotool', 'windowactivate', '--sync', panel.id);
}

// Starts the program on a board of one card in Today (`name`.md holding
// `markdown`), as startOnBoard does. Answers the program and the file.
export async function startOnOneCard(desktop, name, markdown) {
  const today = join(desktop.dataFolder, 'notes', 'today');
  await mkdir(today, { recursive: true });
  const file = join(today, `${name}.md`);
  await writeFile(file, markdown);
  return { app: await startOnBoard(desktop), file };
}

// Starts the program and answers it once its board is ready, the panel
// active and its show over: the cards come in moving and are measured once
// they stand still.
export async function startOnBoard(desktop) {
  const app = await startProgram(desktop);
  await waitFor(() => app.driver.executeScript(`return document.body.dataset.board === 'ready'`), { message: 'the board' });
  await activatePanel(desktop);
  await waitFor(() => app.driver.executeScript('return document.hasFocus()'), { message: 'the page to have the focus' });
  await waitFor(() => app.driver.executeScript(`return document.getAnimations().every((a) => a.playState !== 'running')`),
    { message: 'the show to end' });
  return app;
}

// The user's pointer comes over the panel (the board builds card editors only
// once the user is there): a real motion, so the page sees a pointer move.
// The page must be listening, so the board is ready by then.
export async function pointerOverPanel(desktop) {
  const panel = await waitFor(async () => {
    const window = await panelWindow(desktop);
    return window?.viewable && window;
  }, { message: 'the panel shown' });
  await desktop.x('xdotool', 'mousemove', '--sync', panel.x + panel.width / 2, panel.y + 200);
  await desktop.x('xdotool', 'mousemove', '--sync', panel.x + panel.width / 2 + 4, panel.y + 204);
}

export const viewable = async (desktop) => Boolean((await panelWindow(desktop))?.viewable);

export async function waitViewable(desktop, wanted, message) {
  await waitFor(async () => (await viewable(desktop)) === wanted, { message });
}

export async function workArea(desktop) {
  const text = await desktop.x('xprop', '-root', '_NET_WORKAREA');
  const [x, y, width, height] = text.split('=')[1].split(',').map((n) => Number(n.trim()));
  return { x, y, width, height };
}
