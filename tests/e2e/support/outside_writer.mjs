// Another program at work on one card file: it rewrites the file `count`
// times, every `interval` ms, in turn the three ways programs do (in place;
// a temporary file renamed over it, as editors save; delete and create anew).
// Before each write it looks whether its previous version is still there:
// when something else replaced it, the previous version is reported as
// displaced. One JSON line per version on standard output:
//   {"text": "...", "displaced": true|false|null}   (null: the last, not known yet)
//
//   node outside_writer.mjs <file> <count> <interval ms> <tag>
import { readFileSync, renameSync, unlinkSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';

const [file, count, interval, tag] = process.argv.slice(2);
const temporary = join(dirname(file), `.${basename(file)}.writer`);

const styles = [
  ['in place', (text) => writeFileSync(file, text)],
  ['by rename', (text) => {
    writeFileSync(temporary, text);
    renameSync(temporary, file);
  }],
  ['anew', (text) => {
    try {
      unlinkSync(file);
    } catch {}
    writeFileSync(file, text);
  }],
];

function onDisk() {
  try {
    return readFileSync(file, 'utf8');
  } catch {
    return null;
  }
}

const report = (text, displaced) => process.stdout.write(`${JSON.stringify({ text, displaced })}\n`);

let previous = null;
for (let n = 0; n < Number(count); n++) {
  const started = Date.now();
  if (previous !== null) report(previous, onDisk() !== previous);
  const [style, write] = styles[n % styles.length];
  const text = `# Target\n\noutside ${tag} version ${n} written ${style}\n`;
  write(text);
  previous = text;
  const wait = Number(interval) - (Date.now() - started);
  if (wait > 0) Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, wait);
}
report(previous, null);
