// A sync tool between two notes folders that follows Syncthing's rules, one
// step at a time so that the fuzzer can put any of the programs' own steps
// between two of its steps:
// - a scan of one folder records what changed there since its last scan,
//   each file by its modification time and size, with a version vector;
// - a pull brings one file over from the other folder when the other's
//   version is newer; a file changed on disk since its last scan is left
//   for the next scan;
// - two concurrent versions of a file are a conflict: a modification wins
//   over a deletion, else the newer modification time, else the device
//   named later; where the other side's version wins, the local file first
//   becomes "<name>.sync-conflict-YYYYMMDD-HHMMSS-<device>.<ext>", and the
//   version taken is merged with the local one so that it is newer than
//   both; two versions with the same bytes make no conflict copy;
// - deletions travel as files do; a rename is a deletion and a new file;
// - a pulled file is written as a temporary file renamed into place, with
//   the modification time it had on the other side;
// - while the link is down, scans go on and pulls wait.
// Left out: blocks and partial files (each pull is whole and atomic),
// directories (both list folders exist on both sides), file permissions,
// and Syncthing's own delays (the fuzzer decides when scans and pulls happen).
import { readdirSync, readFileSync, renameSync, statSync, unlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { inSteadyOrder } from './steady_order.mjs';

const FOLDERS = ['', 'today', 'someday'];
// Seven characters of each device's id, as conflict copies name them.
export const DEVICES = ['K5QWY3D', 'MFRGG2B'];

const isOwnTemporary = (name) => name.startsWith('.syncthing.') && name.endsWith('.tmp');

// How version a stands to version b: 'same', 'newer', 'older' or 'concurrent'.
function relation(a, b) {
  const greater = a.some((n, i) => n > b[i]);
  const less = a.some((n, i) => n < b[i]);
  if (greater && less) return 'concurrent';
  if (greater) return 'newer';
  return less ? 'older' : 'same';
}

const merge = (a, b) => a.map((n, i) => Math.max(n, b[i]));

// The file's identity as a scan sees it, or null when there is none.
function onDisk(path) {
  try {
    const info = statSync(path, { bigint: true });
    return info.isFile() ? { mtimeNs: info.mtimeNs, size: info.size } : null;
  } catch {
    return null;
  }
}

const sameIdentity = (entry, disk) =>
  entry && !entry.deleted ? Boolean(disk) && disk.mtimeNs === entry.mtimeNs && disk.size === entry.size : !disk;

function conflictStamp(ms) {
  const time = new Date(ms);
  const two = (n) => String(n).padStart(2, '0');
  return `${time.getFullYear()}${two(time.getMonth() + 1)}${two(time.getDate())}-${two(time.getHours())}${two(time.getMinutes())}${two(time.getSeconds())}`;
}

export class SyncTool {
  // folders: the two notes folders; now(): the time conflict copies are named by.
  constructor(folders, now) {
    this.folders = folders;
    this.now = now;
    this.linkUp = true;
    this.index = [new Map(), new Map()];
    this.clock = 0;
  }

  // Every file of a folder by its path relative to the folder.
  files(side) {
    const paths = [];
    for (const sub of FOLDERS) {
      let names = [];
      try {
        names = readdirSync(join(this.folders[side], sub), { withFileTypes: true });
      } catch {
        continue;
      }
      for (const entry of names) {
        if (entry.isFile() && !isOwnTemporary(entry.name)) paths.push(sub ? `${sub}/${entry.name}` : entry.name);
      }
    }
    return paths;
  }

  // Records what changed in the folder since its last scan; answers the paths.
  scan(side) {
    const index = this.index[side];
    const changed = [];
    const present = new Set(this.files(side));
    for (const path of present) {
      const entry = index.get(path);
      const disk = onDisk(join(this.folders[side], path));
      if (!disk || sameIdentity(entry, disk)) continue;
      let content;
      try {
        content = readFileSync(join(this.folders[side], path), 'utf8');
      } catch {
        continue;
      }
      index.set(path, { version: this.bumped(entry, side), by: side, deleted: false, content, ...disk });
      changed.push(path);
    }
    for (const [path, entry] of index) {
      if (entry.deleted || present.has(path)) continue;
      index.set(path, { version: this.bumped(entry, side), by: side, deleted: true, content: '', mtimeNs: 0n, size: 0n });
      changed.push(path);
    }
    return changed;
  }

  bumped(entry, side) {
    const version = entry ? [...entry.version] : [0, 0];
    version[side] = ++this.clock;
    return version;
  }

  // Whether the other side's version of a path wins over this side's.
  wins(theirs, mine) {
    if (!mine) return !theirs.deleted;
    const order = relation(theirs.version, mine.version);
    if (order !== 'concurrent') return order === 'newer';
    if (theirs.deleted !== mine.deleted) return !theirs.deleted;
    if (theirs.mtimeNs !== mine.mtimeNs) return theirs.mtimeNs > mine.mtimeNs;
    return theirs.by > mine.by;
  }

  // The paths this side would pull now, in an order that a seeded fuzzer
  // picks the same from.
  pending(side) {
    if (!this.linkUp) return [];
    const mine = this.index[side];
    const pending = [...this.index[1 - side]].filter(([path, theirs]) => this.wins(theirs, mine.get(path)) &&
      relation(theirs.version, mine.get(path)?.version ?? [0, 0]) !== 'same');
    return inSteadyOrder(pending, ([path, theirs]) => `${path.replace(/[^/]*$/, '')}\n${theirs.content}`).map(([path]) => path);
  }

  // Pulls one path into this side's folder; answers the paths it wrote or
  // removed there (a conflict copy among them), or null when it waited.
  pull(side, path) {
    const theirs = this.index[1 - side].get(path);
    const index = this.index[side];
    const mine = index.get(path);
    const folder = this.folders[side];
    const file = join(folder, path);
    if (!sameIdentity(mine, onDisk(file))) return null;
    const touched = [path];
    const concurrent = mine && relation(theirs.version, mine.version) === 'concurrent';
    const version = concurrent ? merge(theirs.version, mine.version) : [...theirs.version];
    if (!theirs.deleted && mine && !mine.deleted && mine.content === theirs.content) {
      // The same bytes on both sides: only the version changes, the file
      // stays as it is, and no conflict copy is made.
      index.set(path, { ...mine, version, by: theirs.by });
      return [];
    }
    if (concurrent && !mine.deleted) {
      const dot = path.lastIndexOf('.');
      const [stem, extension] = dot > path.lastIndexOf('/') ? [path.slice(0, dot), path.slice(dot)] : [path, ''];
      // Two conflicts of one file within a second would share a name, and
      // the second rename would replace the first copy: they get two names.
      let copy;
      for (let second = 0; !copy || onDisk(join(folder, copy)) || index.has(copy); second++) {
        copy = `${stem}.sync-conflict-${conflictStamp(this.now() + second * 1000)}-${DEVICES[mine.by]}${extension}`;
      }
      renameSync(file, join(folder, copy));
      touched.push(copy);
    }
    if (theirs.deleted) {
      try {
        unlinkSync(file);
      } catch {
        // Already gone.
      }
    } else {
      const slash = path.lastIndexOf('/');
      const temporary = join(folder, path.slice(0, slash + 1), `.syncthing.${path.slice(slash + 1)}.tmp`);
      writeFileSync(temporary, theirs.content);
      const seconds = Number(theirs.mtimeNs) / 1e9;
      utimesSync(temporary, seconds, seconds);
      renameSync(temporary, file);
    }
    const disk = onDisk(file);
    index.set(path, { ...theirs, version, ...(disk ?? {}) });
    return touched;
  }

  // Both folders scanned with nothing to pull, and both indexes the same.
  inSync() {
    if (!this.linkUp) return false;
    for (const side of [0, 1]) {
      for (const path of this.files(side)) if (!sameIdentity(this.index[side].get(path), onDisk(join(this.folders[side], path)))) return false;
      for (const [path, entry] of this.index[side]) if (!entry.deleted && !sameIdentity(entry, onDisk(join(this.folders[side], path)))) return false;
    }
    const [a, b] = this.index;
    const paths = new Set([...a.keys(), ...b.keys()]);
    return [...paths].every((path) => {
      const x = a.get(path);
      const y = b.get(path);
      if (!x || !y) return (x ?? y).deleted;
      return x.deleted === y.deleted && (x.deleted || x.content === y.content);
    });
  }
}
