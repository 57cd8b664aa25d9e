// Two Syncthing daemons that keep two folders in sync over 127.0.0.1 only:
// no discovery, relays, NAT traversal, usage reports, upgrades or crash
// reports; each knows the other by a static address. They stand for two
// machines whose notes folders a user syncs. The fixture ends exactly the two
// processes it started.
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { closeSync, openSync } from 'node:fs';
import { randomBytes } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { freePort, startHelper, stopHelper, waitFor } from './desktop.mjs';

const run = promisify(execFile);

const FOLDER_ID = 'notes';

const escapeXml = (text) => text.replace(/[<>&"']/g, (c) => `&#${c.charCodeAt(0)};`);

// A daemon's whole configuration. Every default that would reach beyond
// 127.0.0.1 is set here; so are the folder settings that an element left out
// would turn off (a missing maxConflicts is 0: no conflict copies at all).
function configXml({ self, peer, folder, guiPort, apiKey, watchDelay }) {
  const device = (side, address) => `
  <device id="${side.id}" name="${side.name}" compression="metadata" introducer="false" introducedBy="">
    <address>${address}</address>
  </device>`;
  return `<configuration version="36">
  <folder id="${FOLDER_ID}" label="${FOLDER_ID}" path="${escapeXml(folder)}" type="sendreceive"
          rescanIntervalS="3600" fsWatcherEnabled="true" fsWatcherDelayS="${watchDelay}" ignorePerms="false" autoNormalize="true">
    <filesystemType>basic</filesystemType>
    <device id="${self.id}" introducedBy=""></device>
    <device id="${peer.id}" introducedBy=""></device>
    <minDiskFree unit="%">1</minDiskFree>
    <order>random</order>
    <maxConflicts>10</maxConflicts>
    <weakHashThresholdPct>25</weakHashThresholdPct>
    <markerName>.stfolder</markerName>
    <maxConcurrentWrites>2</maxConcurrentWrites>
    <blockPullOrder>standard</blockPullOrder>
    <copyRangeMethod>standard</copyRangeMethod>
  </folder>${device(self, 'dynamic')}${device(peer, `tcp://127.0.0.1:${peer.syncPort}`)}
  <gui enabled="true" tls="false" debugging="false">
    <address>127.0.0.1:${guiPort}</address>
    <apikey>${apiKey}</apikey>
  </gui>
  <options>
    <listenAddress>tcp://127.0.0.1:${self.syncPort}</listenAddress>
    <globalAnnounceEnabled>false</globalAnnounceEnabled>
    <localAnnounceEnabled>false</localAnnounceEnabled>
    <relaysEnabled>false</relaysEnabled>
    <natEnabled>false</natEnabled>
    <urAccepted>-1</urAccepted>
    <urURL></urURL>
    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
    <releasesURL></releasesURL>
    <crashReportingEnabled>false</crashReportingEnabled>
    <crashReportingURL></crashReportingURL>
    <startBrowser>false</startBrowser>
    <stunKeepaliveStartS>0</stunKeepaliveStartS>
    <stunServer></stunServer>
    <announceLANAddresses>false</announceLANAddresses>
    <reconnectionIntervalS>1</reconnectionIntervalS>
  </options>
</configuration>
`;
}

// One daemon's REST interface.
function restClient(url, apiKey) {
  return async (method, path, body) => {
    const response = await fetch(`${url}${path}`, {
      method,
      headers: { 'X-API-Key': apiKey, ...(body ? { 'Content-Type': 'application/json' } : {}) },
      body: body ? JSON.stringify(body) : undefined,
    });
    if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${await response.text()}`);
    const text = await response.text();
    return text ? JSON.parse(text) : null;
  };
}

// Starts a pair of daemons syncing folders[0] and folders[1] (made if missing)
// with the file watcher's delay at `watchDelay` seconds. Answers the pair:
//   sides[i]: { id, folder, url, apiKey, pid, log }
//   pause(), resume(): cut and restore the link between them
//   scan(): both daemons look at their folders now
//   waitInSync(): until both have scanned everything and hold the same files
//   stop(): ends both daemons and removes their state
export async function startSyncthingPair(folders, { watchDelay = 1 } = {}) {
  const state = await mkdtemp(join(tmpdir(), 'driftpocket-syncthing-'));
  const sides = [];
  const daemons = [];
  const stop = async () => {
    for (const daemon of daemons) await stopHelper(daemon, { wait: 10000 });
    await rm(state, { recursive: true, force: true });
  };
  try {
    for (const [index, folder] of folders.entries()) {
      const home = join(state, `side${index + 1}`);
      await mkdir(join(folder, '.stfolder'), { recursive: true });
      await run('syncthing', ['generate', '--home', home, '--no-default-folder', '--skip-port-probing']);
      const { stdout } = await run('syncthing', ['serve', '--home', home, '--device-id']);
      sides.push({
        name: `side${index + 1}`,
        id: stdout.trim(),
        home,
        folder,
        guiPort: await freePort(),
        syncPort: await freePort(),
        apiKey: randomBytes(16).toString('hex'),
      });
    }
    for (const [index, side] of sides.entries()) {
      const peer = sides[1 - index];
      await writeFile(join(side.home, 'config.xml'), configXml({ self: side, peer, ...side, watchDelay }));
      side.url = `http://127.0.0.1:${side.guiPort}`;
      side.rest = restClient(side.url, side.apiKey);
      side.peer = peer;
      side.log = join(side.home, 'syncthing.log');
      const log = openSync(side.log, 'a');
      // STMONITORED: no monitor process that forks the daemon, so the pid
      // started is the daemon's own.
      const daemon = startHelper(
        'syncthing',
        ['serve', '--home', side.home, '--no-browser', '--no-restart', '--no-upgrade', '--logflags=3'],
        {
          stdio: ['ignore', log, log],
          env: {
            PATH: process.env.PATH,
            HOME: side.home,
            STMONITORED: 'yes',
            STNOUPGRADE: '1',
            STNODEFAULTFOLDER: '1',
            STNORESTART: '1',
          },
        },
      );
      closeSync(log);
      daemons.push(daemon);
      side.pid = daemon.pid;
      side.process = daemon;
    }
    for (const side of sides) {
      await waitFor(async () => (await side.rest('GET', '/rest/system/ping'))?.ping === 'pong', {
        timeout: 60000,
        interval: 200,
        message: `Syncthing's REST interface at ${side.url} (log: ${side.log})`,
      });
    }
  } catch (error) {
    await stop();
    throw error;
  }

  const connected = async (side) => Boolean((await side.rest('GET', '/rest/system/connections')).connections[side.peer.id]?.connected);
  const eachSide = (action) => Promise.all(sides.map(action));

  // What one side holds and knows of the other, as far as it matters for "in
  // sync": nothing left to pull, the peer complete as far as this side
  // knows, and which of the peer's changes (its index sequence) it knows.
  async function view(side) {
    const status = await side.rest('GET', `/rest/db/status?folder=${FOLDER_ID}`);
    const completion = await side.rest('GET', `/rest/db/completion?folder=${FOLDER_ID}&device=${side.peer.id}`);
    const settled = (await connected(side)) && status.state === 'idle' && status.needTotalItems === 0 &&
      completion.completion === 100 && completion.needItems === 0 && completion.needDeletes === 0;
    return {
      settled,
      sequence: status.sequence,
      peerSequence: completion.sequence,
      global: [status.globalFiles, status.globalDirectories, status.globalDeleted, status.globalBytes],
    };
  }

  return {
    sides,
    folderId: FOLDER_ID,
    async pause() {
      await eachSide((side) => side.rest('POST', `/rest/system/pause?device=${side.peer.id}`));
      await waitFor(async () => !(await connected(sides[0])) && !(await connected(sides[1])), {
        timeout: 30000,
        message: 'the link cut',
      });
    },
    async resume() {
      await eachSide((side) => side.rest('POST', `/rest/system/resume?device=${side.peer.id}`));
      // A busy machine has seen the daemons take over a minute to connect again.
      await waitFor(async () => (await connected(sides[0])) && (await connected(sides[1])), {
        timeout: 180000,
        interval: 100,
        message: 'the link back',
      });
    },
    connected: () => Promise.all(sides.map(connected)).then((both) => both.every(Boolean)),
    // A scan answers once the daemon has looked at the whole folder.
    scan: () => eachSide((side) => side.rest('POST', `/rest/db/scan?folder=${FOLDER_ID}`)),
    // What each daemon holds of one file of the folder: its own copy and the
    // global one (time, size, version vector, sequence, deleted).
    fileInfo: (path) => eachSide(async (side) => {
      const info = await side.rest('GET', `/rest/db/file?folder=${FOLDER_ID}&file=${encodeURIComponent(path)}`).catch((error) => error.message);
      if (typeof info === 'string') return { side: side.name, error: info };
      const brief = (file) => file && { modified: file.modified, size: file.size, version: file.version, sequence: file.sequence, deleted: file.deleted };
      return { side: side.name, local: brief(info.local), global: brief(info.global) };
    }),
    // After a scan of both folders: both daemons idle with nothing to pull,
    // each holding the other's latest index and knowing the other complete,
    // and both seeing the same global state; twice in a row with no change
    // between, since a file pulled into place is only then seen by a scan.
    async waitInSync({ timeout = 120000 } = {}) {
      let previous = null;
      await waitFor(async () => {
        await this.scan();
        const [a, b] = await eachSide(view);
        const now = JSON.stringify([a, b]);
        const same = a.settled && b.settled && a.peerSequence === b.sequence && b.peerSequence === a.sequence &&
          JSON.stringify(a.global) === JSON.stringify(b.global);
        const steady = same && now === previous;
        previous = same ? now : null;
        return steady;
      }, { timeout, interval: 250, message: 'both Syncthing daemons idle and in sync' });
    },
    stop,
  };
}
