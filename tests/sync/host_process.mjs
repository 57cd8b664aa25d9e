// One machine's host for the sync fuzzer: tests/sync/host_server.cpp in a
// process of its own, with a HOME of its own, asked one JSON line at a time.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const hostServer =
  process.env.DRIFTPOCKET_SYNC_HOST_SERVER ??
  join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'out', 'dev', 'tests', 'sync_host_server');

export const bundleId = process.env.DRIFTPOCKET_BUNDLE_ID ?? 'app.driftpocket.Driftpocket';

export const homeEnvironment = (home) => ({
  PATH: process.env.PATH,
  HOME: home,
  XDG_DATA_HOME: join(home, '.local', 'share'),
  XDG_CONFIG_HOME: join(home, '.config'),
  LANG: 'C.UTF-8',
});

// The data folder of a host whose HOME is `home`.
export const dataFolderOf = (home) => join(home, '.local', 'share', bundleId);

export class HostProcess {
  constructor(home) {
    this.child = spawn(hostServer, [], { env: homeEnvironment(home), stdio: ['pipe', 'pipe', 'pipe'] });
    this.waiting = [];
    this.stderr = '';
    this.child.stderr.on('data', (chunk) => (this.stderr += chunk));
    this.exit = null;
    this.child.on('exit', (code, signal) => {
      this.exit = { code, signal };
      for (const { reject } of this.waiting.splice(0)) reject(new Error(`the host ended (${code ?? signal}): ${this.stderr}`));
    });
    // EPIPE after a kill is the exit's business.
    this.child.stdin.on('error', () => {});
    createInterface({ input: this.child.stdout }).on('line', (line) => this.waiting.shift()?.resolve(JSON.parse(line)));
  }

  get running() {
    return this.exit === null;
  }

  // Sends one request; answers the host's reply ({ answer } or { error }, and events).
  request(object) {
    return new Promise((resolve, reject) => {
      if (!this.running) {
        reject(new Error('the host is not running'));
        return;
      }
      this.waiting.push({ resolve, reject });
      this.child.stdin.write(`${JSON.stringify(object)}\n`);
    });
  }

  // Ends the host at once, as a crash would.
  kill() {
    if (!this.running) return Promise.resolve();
    const ended = new Promise((resolve) => this.child.once('exit', resolve));
    this.child.kill('SIGKILL');
    return ended;
  }

  // Ends the host as the user quits: its standard input closes.
  close() {
    if (!this.running) return Promise.resolve();
    const ended = new Promise((resolve) => this.child.once('exit', resolve));
    this.child.stdin.end();
    return ended;
  }
}

// `driftpocket --new TEXT` with no copy running on that machine.
export function quickNoteAlone(home, text) {
  return new Promise((resolve, reject) => {
    const child = spawn(hostServer, ['--new', text], { env: homeEnvironment(home), stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    child.on('error', reject);
    child.on('exit', (code) => resolve({ code, stderr }));
  });
}
