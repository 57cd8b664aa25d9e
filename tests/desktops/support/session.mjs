// A login of its own for one desktop under test: a fresh HOME, a runtime
// folder and a session bus, and everything the desktop starts in it. Its
// stop() ends exactly the processes of this session, by pid: those it
// started, what they started, and whatever else runs with its runtime
// folder (services the bus started); then it removes the X server lock
// files its displays left behind, and the folder.
//
// Some compositors (sway) refuse to run as root; a session for them runs
// every process as the unprivileged user "nobody" when the tests run as root.
import { execFile, spawn } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { chmod, chown, mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { alive, processFamily, waitFor } from '../../e2e/desktop.mjs';

const nobody = { uid: 65534, gid: 65534 };

// Starts a process in a process group of its own, collecting its output.
function launch(command, args, options) {
  const child = spawn(command, args, { detached: true, stdio: ['ignore', 'pipe', 'pipe'], ...options });
  child.output = '';
  child.stdout?.on('data', (chunk) => (child.output += chunk));
  child.stderr?.on('data', (chunk) => (child.output += chunk));
  child.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  child.on('error', (error) => (child.output += `\n${error.message}\n`));
  return child;
}

// The pids of live processes whose environment names this runtime folder.
function processesOfSession(runtime) {
  const wanted = `XDG_RUNTIME_DIR=${runtime}`;
  const pids = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      if (readFileSync(`/proc/${entry}/environ`, 'latin1').split('\0').includes(wanted)) pids.push(Number(entry));
    } catch {}
  }
  return pids;
}

async function endProcesses(pids, wait = 5000) {
  const living = () => pids.filter(alive);
  for (const pid of living()) {
    try {
      process.kill(pid, 'SIGTERM');
    } catch {}
  }
  try {
    await waitFor(() => living().length === 0, { timeout: wait, message: 'the session to end' });
  } catch {
    for (const pid of living()) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {}
    }
  }
}

// An X server leaves /tmp/.X<n>-lock and its socket when it ends without
// cleaning up (Xwayland under mutter does); removed once its pid is gone.
function removeStaleXLock(display) {
  const number = display.replace(/^:/, '').split('.')[0];
  const lock = `/tmp/.X${number}-lock`;
  let pid;
  try {
    pid = Number(readFileSync(lock, 'latin1').trim());
  } catch {
    return;
  }
  if (pid && alive(pid)) return;
  rmSync(lock, { force: true });
  rmSync(`/tmp/.X11-unix/X${number}`, { force: true });
}

// name: the desktop's name, in the folder's; unprivileged: run everything as
// nobody when the tests run as root.
export async function startSession({ name, unprivileged = false }) {
  const dir = await mkdtemp(join(tmpdir(), `driftpocket-${name}-`));
  const user = unprivileged && process.getuid() === 0 ? nobody : null;
  const home = join(dir, 'home');
  const runtime = join(dir, 'runtime');
  for (const folder of [home, join(home, '.config'), join(home, '.local/share'), join(home, '.cache')])
    await mkdir(folder, { recursive: true, mode: 0o700 });
  await mkdir(runtime, { mode: 0o700 });
  if (user) {
    await chmod(dir, 0o755);
    for (const folder of [home, join(home, '.config'), join(home, '.local'), join(home, '.local/share'), join(home, '.cache'), runtime])
      await chown(folder, user.uid, user.gid);
  }
  const env = {
    PATH: process.env.PATH,
    HOME: home,
    USER: user ? 'nobody' : process.env.USER ?? 'root',
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_RUNTIME_DIR: runtime,
    NO_AT_BRIDGE: '1',
    LANG: 'C.UTF-8',
  };
  const started = [];
  const displays = [];

  const session = {
    name,
    dir,
    home,
    runtime,
    env,
    user,
    displays,
    // Starts a process of this session; stopped with it.
    spawn(command, args = [], { env: extra = {}, ...options } = {}) {
      const child = launch(command, args, { env: { ...session.env, ...extra }, ...(user ?? {}), ...options });
      started.push(child);
      return child;
    },
    // Runs a command of this session to its end: { code, stdout, stderr }.
    run(command, args = [], { env: extra = {}, input, timeout = 60000 } = {}) {
      return new Promise((resolve) => {
        const child = execFile(command, args.map(String), { env: { ...session.env, ...extra }, timeout, ...(user ?? {}) },
          (error, stdout, stderr) => resolve({ code: error ? (error.code ?? 1) : 0, stdout, stderr }));
        if (input !== undefined) child.stdin.end(input);
      });
    },
    // Like run, but fails with the command's own words unless it succeeds.
    async check(command, ...args) {
      const { code, stdout, stderr } = await session.run(command, args);
      if (code !== 0) throw new Error(`${command} ${args.join(' ')}: ${code}: ${stderr || stdout}`);
      return stdout;
    },
    // What the processes it started printed, each under its command line.
    log() {
      return started.map((child) => `== ${child.spawnargs.join(' ')}\n${child.output}`).join('\n');
    },
    // The live processes of this session, each { pid, comm }.
    processes() {
      return processesOfSession(runtime).flatMap((pid) => {
        try {
          return [{ pid, comm: readFileSync(`/proc/${pid}/comm`, 'latin1').trim() }];
        } catch {
          return [];
        }
      });
    },
    // Makes files the tests wrote into HOME the session user's.
    async own(...paths) {
      if (!user) return;
      for (const path of paths) await chown(path, user.uid, user.gid);
    },
    // The session's own bus, which everything started afterwards uses.
    async startBus() {
      const bus = session.spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1']);
      const address = await waitFor(() => bus.output.includes('\n') && bus.output.split('\n')[0].trim(), {
        message: `the session bus of ${name}`,
      });
      env.DBUS_SESSION_BUS_ADDRESS = address;
      return bus;
    },
    async stop() {
      // Services the bus starts may still be starting meanwhile (a portal
      // asked for by a program that is ending): looked for again until none is left.
      for (let round = 0; round < 5; round++) {
        const family = new Set();
        for (const child of started) for (const { pid } of processFamily(child.pid)) family.add(pid);
        for (const pid of processesOfSession(runtime)) family.add(pid);
        if (family.size === 0) break;
        await endProcesses([...family]);
      }
      for (const child of started) if (child.exitCode === null && child.signalCode === null) await child.exited;
      for (const display of displays) removeStaleXLock(display);
      // The document portal mounts its folder in the runtime folder.
      if (readFileSync('/proc/self/mounts', 'latin1').includes(` ${runtime}/`))
        await new Promise((resolve) => execFile('fusermount3', ['-u', '-z', join(runtime, 'doc')], resolve));
      await rm(dir, { recursive: true, force: true });
    },
  };
  return session;
}

// mutter, gnome-shell and KWin's Xwayland make /tmp/.X11-unix themselves
// when it is missing, and mutter refuses one that is not world-writable and
// sticky, as X's own folder is.
export async function ensureX11SocketFolder() {
  if (!existsSync('/tmp/.X11-unix')) await mkdir('/tmp/.X11-unix', { mode: 0o1777 }).catch(() => {});
  if (process.getuid() === 0) await chmod('/tmp/.X11-unix', 0o1777);
}
