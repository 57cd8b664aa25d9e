// Runs the store's tests under strace and fails unless every rename of ours
// (a temporary file into place, a card into another folder or the trash, a
// card moved aside to be looked at) is followed, before the next one, by an
// fsync of the folder it left and of the folder it entered, and every card
// file removed by name is followed by an fsync of its folder before anything
// happens in another folder: without those a crash can bring back a card
// that was moved or deleted a moment before, or lose one that was saved.
// Renames within one folder of other names are the tests' own stand-ins for
// other programs; their removals of a card are followed by a store command
// on that folder, which syncs it.
//
//   node check_folder_sync.mjs <unit_tests binary>
import { spawnSync } from 'node:child_process';
import { basename, dirname } from 'node:path';

const [binary] = process.argv.slice(2);
if (!binary) throw new Error('usage: check_folder_sync.mjs <unit_tests binary>');

const run = spawnSync('strace', ['-qq', '-y', '-e', 'trace=fsync,rename,renameat,renameat2,unlink,unlinkat', binary, '--gtest_filter=CardStore*:StoreCommands*:*StoreErrors*:Order*:SaveGuard*:SettingsWriting*:WriteAtomically*:*PlantedLink*:*OutsideChange.*:*ConflictCopy*:*Duplicates*:*SaveOrderWrites*:QuickNote*:*SettingsReading*'], {
  encoding: 'utf8',
  maxBuffer: 256 * 1024 * 1024,
});
if (run.error) throw run.error;
if (run.status !== 0) {
  console.error(run.stdout, run.stderr);
  throw new Error(`the card store's tests failed under strace (status ${run.status})`);
}

// The folder a path argument names: "/dir/name", or "name" relative to the
// folder of the descriptor strace printed as "3</dir>" (or the working folder).
const folderOf = (descriptor, name) => (name.includes('/') ? dirname(name) : descriptor);
const TEMPORARY = /^\..*\.tmp$/;
const isOurs = (from, to, name, target) => from !== to || TEMPORARY.test(basename(name)) || TEMPORARY.test(basename(target));
const RENAME = /^rename\("([^"]+)", "([^"]+)"\) = 0$/;
const AT = '(?:\\d+|AT_FDCWD)<([^>]+)>';
const RENAMEAT = new RegExp(`^renameat2?\\(${AT}, "([^"]+)", ${AT}, "([^"]+)"(?:, [^)]*)?\\) = 0$`);
// A card file removed by its path (a clean-up of a whole folder goes by
// descriptor and name, and is no removal of the store's).
const UNLINK = /^unlink\("([^"]+\.md)"\) = 0$/;
const FSYNC = /^fsync\(\d+<([^>]+)>\) = 0$/;

let pending = null;
const removals = new Map(); // folder → the removal not synced yet
let renames = 0;
const faults = [];
const settle = () => {
  if (!pending) return;
  const missing = [pending.from, pending.to].filter((folder) => !pending.synced.has(folder));
  if (missing.length) faults.push(`${pending.line}\n  no fsync of ${[...new Set(missing)].join(', ')}`);
  pending = null;
};
// Work in other folders than a removal's while it is not synced yet.
const settleRemovals = (...folders) => {
  for (const [folder, line] of removals) {
    if (folders.includes(folder)) continue;
    faults.push(`${line}\n  no fsync of ${folder}`);
    removals.delete(folder);
  }
};
for (const line of run.stderr.split('\n')) {
  let match;
  let rename = null;
  if ((match = RENAME.exec(line))) rename = { from: dirname(match[1]), to: dirname(match[2]), name: match[1], target: match[2] };
  else if ((match = RENAMEAT.exec(line)))
    rename = { from: folderOf(match[1], match[2]), to: folderOf(match[3], match[4]), name: match[2], target: match[4] };
  if (rename) {
    settle();
    settleRemovals(rename.from, rename.to);
    if (isOurs(rename.from, rename.to, rename.name, rename.target)) {
      pending = { line, ...rename, synced: new Set() };
      renames++;
    }
  } else if ((match = UNLINK.exec(line))) {
    const folder = dirname(match[1]);
    settleRemovals(folder);
    removals.set(folder, line);
  } else if ((match = FSYNC.exec(line))) {
    pending?.synced.add(match[1]);
    removals.delete(match[1]);
  }
}
settle();
settleRemovals();
if (renames < 10) throw new Error(`only ${renames} renames seen: is strace tracing the tests?`);
if (faults.length) {
  console.error(faults.join('\n'));
  process.exit(1);
}
console.log(`${renames} renames, each followed by an fsync of both folders`);
