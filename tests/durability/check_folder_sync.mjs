// Runs the store's tests under strace and fails unless every rename of ours
// (a temporary file into place, a card into another folder or the trash) is
// followed, before the next rename, by an fsync of the folder it left and of
// the folder it entered: without those a crash can lose a card that was
// moved, deleted or saved a moment before. Renames within one folder of
// other names are the tests' own stand-ins for other programs.
//
//   node check_folder_sync.mjs <unit_tests binary>
import { spawnSync } from 'node:child_process';
import { basename, dirname } from 'node:path';

const [binary] = process.argv.slice(2);
if (!binary) throw new Error('usage: check_folder_sync.mjs <unit_tests binary>');

const run = spawnSync('strace', ['-qq', '-y', '-e', 'trace=fsync,rename,renameat,renameat2', binary, '--gtest_filter=CardStore*:StoreCommands*:*StoreErrors*:Order*:SaveGuard*:SettingsWriting*:WriteAtomically*:*PlantedLink*:*OutsideChange*:*ConflictCopy*:*SaveOrderWrites*:QuickNote*:*SettingsReading*'], {
  encoding: 'utf8',
  maxBuffer: 256 * 1024 * 1024,
});
if (run.error) throw run.error;
if (run.status !== 0) {
  console.error(run.stdout, run.stderr);
  throw new Error(`the card store's tests failed under strace (status ${run.status})`);
}

// The folder a path argument of a rename names: "dir/name", or "name"
// relative to the folder of the descriptor strace printed as "3</dir>".
const folderOf = (descriptor, name) => (name.includes('/') ? dirname(name) : descriptor);
const TEMPORARY = /^\..*\.tmp$/;
const isOurs = (from, to, name) => from !== to || TEMPORARY.test(basename(name));
const RENAME = /^rename\("([^"]+)", "([^"]+)"\) = 0$/;
const RENAMEAT = /^renameat2?\(\d+<([^>]+)>, "([^"]+)", \d+<([^>]+)>, "([^"]+)"(?:, [^)]*)?\) = 0$/;
const FSYNC = /^fsync\(\d+<([^>]+)>\) = 0$/;

let pending = null;
let renames = 0;
const faults = [];
const settle = () => {
  if (!pending) return;
  const missing = [pending.from, pending.to].filter((folder) => !pending.synced.has(folder));
  if (missing.length) faults.push(`${pending.line}\n  no fsync of ${[...new Set(missing)].join(', ')}`);
  pending = null;
};
for (const line of run.stderr.split('\n')) {
  let match;
  let rename = null;
  if ((match = RENAME.exec(line))) rename = { from: dirname(match[1]), to: dirname(match[2]), name: match[1] };
  else if ((match = RENAMEAT.exec(line))) rename = { from: folderOf(match[1], match[2]), to: folderOf(match[3], match[4]), name: match[2] };
  if (rename) {
    settle();
    if (isOurs(rename.from, rename.to, rename.name)) {
      pending = { line, ...rename, synced: new Set() };
      renames++;
    }
  } else if (pending && (match = FSYNC.exec(line))) {
    pending.synced.add(match[1]);
  }
}
settle();
if (renames < 10) throw new Error(`only ${renames} renames seen: is strace tracing the tests?`);
if (faults.length) {
  console.error(faults.join('\n'));
  process.exit(1);
}
console.log(`${renames} renames, each followed by an fsync of both folders`);
