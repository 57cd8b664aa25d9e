// What a run of the desktop tests is about and where it leaves what it saw
// (DRIFTPOCKET_TEST_OUTPUT): screenshots, numbered in the order they were
// taken, and figures.json, to which each test file adds its own figures.
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';

export const output = process.env.DRIFTPOCKET_TEST_OUTPUT ?? join(process.cwd(), 'out', 'desktops');

// Whether the run is about a desktop: DRIFTPOCKET_DESKTOPS names some (x11,
// gnome, kde, sway, comma-separated); without it, every one.
export const chosen = (id) => !process.env.DRIFTPOCKET_DESKTOPS || process.env.DRIFTPOCKET_DESKTOPS.split(',').includes(id);

// Takes screenshots of a desktop as <name>-<nn>-<label>.png; each answers its path.
export function camera(desktop, name) {
  let shots = 0;
  return async (label) => {
    await mkdir(output, { recursive: true });
    return desktop.screenshot(join(output, `${name}-${String(++shots).padStart(2, '0')}-${label}.png`));
  };
}

// Writes a desktop session's log as <name>-session.log.
export async function recordLog(name, text) {
  await mkdir(output, { recursive: true });
  await writeFile(join(output, `${name}-session.log`), text);
}

// Adds figures to figures.json, keeping those of the other test files.
export async function recordFigures(figures) {
  await mkdir(output, { recursive: true });
  const file = join(output, 'figures.json');
  let known = {};
  try {
    known = JSON.parse(await readFile(file, 'utf8'));
  } catch {}
  await writeFile(file, `${JSON.stringify({ ...known, ...figures }, null, 2)}\n`);
}
