// A stand-in for xdg-open on the test desktop's PATH that records what it
// was asked to open, one file per start.
import { chmod, mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { waitFor } from '../desktop.mjs';

export async function recordOpens(desktop) {
  const bin = join(desktop.home, 'bin');
  await mkdir(bin, { recursive: true });
  await writeFile(join(bin, 'xdg-open'),
    '#!/bin/sh\nout="$HOME/opened.$$"\nprintf \'%s\\0\' "$@" > "$out.tmp" && mv "$out.tmp" "$out"\n');
  await chmod(join(bin, 'xdg-open'), 0o755);
  desktop.env.PATH = `${bin}:${desktop.env.PATH}`;
}

// The argument lists of the starts so far, once there is at least one, each
// as the text xdg-open received (arguments ended by NUL).
export async function openedSoFar(desktop) {
  // An empty list would end the wait before xdg-open has run.
  const files = await waitFor(async () => {
    const opened = (await readdir(desktop.home)).filter((f) => /^opened\.\d+$/.test(f));
    return opened.length ? opened : null;
  }, { message: 'xdg-open to run' });
  return Promise.all(files.map((file) => readFile(join(desktop.home, file), 'utf8')));
}
