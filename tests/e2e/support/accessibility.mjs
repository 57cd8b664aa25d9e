// The real program's accessibility tree, read over AT-SPI from another
// process as a screen reader reads it (Debian's python3-pyatspi).
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
const script = join(dirname(fileURLToPath(import.meta.url)), 'atspi_tree.py');

// Roles a user acts on; a node of these, or any node that takes the focus,
// must say what it is.
const INTERACTIVE = new Set([
  'push button', 'toggle button', 'check box', 'radio button', 'entry', 'password text', 'page tab',
  'menu item', 'check menu item', 'radio menu item', 'link', 'combo box', 'slider', 'spin button', 'switch',
]);

// The tree of the application `name` (the program's name on the bus):
// nodes of { role, name, description, states, level?, text? (of entries), children }.
export async function accessibleTree(desktop, name = 'driftpocket') {
  // Debian's python, which has pyatspi, whatever python comes first in PATH.
  const { stdout } = await run('/usr/bin/python3', [script, name], { env: desktop.env, maxBuffer: 64 << 20, timeout: 60000 });
  return JSON.parse(stdout);
}

// Every node of the tree, each with the path of roles and names above it.
export function flatten(node, path = []) {
  const here = [...path, `${node.role} "${node.name}"`];
  return [{ ...node, path: here }, ...node.children.flatMap((child) => flatten(child, here))];
}

export const isInteractive = (node) =>
  INTERACTIVE.has(node.role) || node.states.includes('focusable') || (node.role === 'text' && node.states.includes('editable'));

// WebKit's frame round the page: it takes no name from the page (nothing in
// the page or the toolkit can give it one), and hands the focus on to the
// document it holds, which is named after the page's title.
const isWebKitFrame = (node) =>
  node.role === 'scroll pane' && node.children.length === 1 && node.children[0].role === 'document web' && node.children[0].name;

// The interactive or focusable nodes a screen reader has no name for.
export const unnamed = (tree) =>
  flatten(tree).filter((node) => isInteractive(node) && !node.name.trim() && !isWebKitFrame(node));

export const nodesWith = (tree, role, name) =>
  flatten(tree).filter((node) => node.role === role && (name === undefined || node.name === name));

// What the application `name` announces to a screen reader from now on:
// `said` fills with each announcement's text. The desktop's registry tells
// the program about the listener a moment after it starts, so a caller
// first waits to hear an announcement it makes itself.
export function listenForAnnouncements(desktop, name = 'driftpocket') {
  const listener = desktop.spawn('/usr/bin/python3', [join(dirname(fileURLToPath(import.meta.url)), 'atspi_announcements.py'), name]);
  const said = [];
  let buffered = '';
  listener.stdout.on('data', (chunk) => {
    buffered += chunk;
    const lines = buffered.split('\n');
    buffered = lines.pop();
    for (const line of lines) if (line) said.push(JSON.parse(line).text);
  });
  return { said };
}
