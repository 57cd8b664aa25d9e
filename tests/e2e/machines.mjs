// Two machines of one user: each a desktop of its own (X display, session
// bus, HOME) running the program, their notes folders kept in sync by two
// Syncthing daemons over 127.0.0.1. A machine is worked as its user works
// it: real X keys and pointer, the command line, and other programs writing
// its card files.
import { spawn } from 'node:child_process';
import { mkdir, readdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { alive, panelWindow, pointerOverPanel, program, startDesktop, startOnBoard, waitFor } from './desktop.mjs';
import { board, caretAtEnd, drawEveryCard } from './board.mjs';
import { startSyncthingPair } from './syncthing.mjs';
import { isSecondFile } from '../sync/ledger.mjs';
import { shownPart, wordsIn } from '../sync/words.mjs';

export { wordMaker, wordsIn } from '../sync/words.mjs';

export const LISTS = ['today', 'someday'];

const sameSet = (a, b) => a.size === b.size && [...a].every((item) => b.has(item));

// The card files of a notes folder by "<list>/<name>", conflict copies
// included; hidden names (the host's and Syncthing's temporary files,
// Syncthing's folder marker) left out.
export async function cardFiles(notes) {
  const files = {};
  for (const list of LISTS) {
    for (const name of await readdir(join(notes, list)).catch(() => [])) {
      if (!name.endsWith('.md') || name.startsWith('.')) continue;
      try {
        files[`${list}/${name}`] = await readFile(join(notes, list, name), 'utf8');
      } catch {
        // Gone between the listing and the read.
      }
    }
  }
  return files;
}

// Runs the program's command line on a machine to its end.
function commandLine(desktop, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { env: desktop.env, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (chunk) => (output += chunk));
    child.stderr.on('data', (chunk) => (output += chunk));
    child.on('error', reject);
    child.on('exit', (code) => resolve({ code, output }));
  });
}

const showsOnly = (driver, id, list) =>
  driver.executeScript(
    `const [id, list] = arguments;
     return document.querySelector('article[data-id="' + id + '"]')?.closest('.list')?.dataset.list === list &&
       document.getAnimations().every((a) => a.playState !== 'running');`,
    id,
    list,
  );

function machine(name, desktop) {
  const notes = join(desktop.dataFolder, 'notes');
  return {
    name,
    desktop,
    notes,
    app: null,
    get running() {
      return Boolean(this.app) && alive(this.app.pid);
    },
    get driver() {
      return this.app.driver;
    },
    // Starts the program, with the user's pointer over its panel so that the
    // cards in sight have their editors.
    async start() {
      this.app = await startOnBoard(desktop);
      await this.app.driver.executeScript(`window.__pageErrors = [];
        const note = (kind) => (...parts) => window.__pageErrors.push(kind + ': ' + parts.map((part) => part?.stack ?? String(part)).join(' '));
        const logError = console.error.bind(console);
        console.error = (...parts) => { note('console.error')(...parts); logError(...parts); };
        addEventListener('error', (event) => note('error')(event.error ?? event.message));
        addEventListener('unhandledrejection', (event) => note('unhandled rejection')(event.reason));`);
      await pointerOverPanel(desktop);
    },
    // What the page logged as errors since the program started.
    pageErrors() {
      return this.driver.executeScript('return window.__pageErrors ?? []');
    },
    async stop() {
      await this.app?.stop();
      this.app = null;
    },
    // Ends the program at once, as a crash or a power cut would.
    async kill() {
      const { pid } = this.app;
      process.kill(pid, 'SIGKILL');
      await waitFor(() => !alive(pid), { message: `${name}'s program gone` });
      await this.stop();
    },
    // The cards of the board, every one drawn first unless `drawn` is false
    // (then a card not drawn yet shows only its title's words).
    async board({ drawn = true } = {}) {
      if (drawn) await drawEveryCard(this.app.driver);
      return board(this.app.driver);
    },
    files() {
      return cardFiles(notes);
    },
    // Types text with real keys at the end of a card's title or body, and
    // waits until the page has taken the keys (xdotool is done once the X
    // server has them). Answers where they went: null when the card is not
    // on the board; a rejection when the keys never reached the card.
    async type(id, where, text) {
      const at = await caretAtEnd(this.driver, id, where);
      if (!at) return null;
      // The editor takes a caret placed by script only at its next look at
      // the selection, so the keys go to the end as a user's would.
      await desktop.x('xdotool', 'key', 'ctrl+End');
      await desktop.x('xdotool', 'type', '--delay', '12', text);
      await waitFor(() => this.driver.executeScript(
        `const [id, at, text] = arguments;
         const card = document.querySelector('article[data-id="' + id + '"]');
         return card?.querySelector(at === 'body' ? '.note-body' : '.card-title').textContent.trimEnd().endsWith(text);`,
        id, at, text.trim()), { message: `"${text}" typed at the end of ${id}'s ${at} on the ${name}` });
      return at;
    },
    async key(...keys) {
      await desktop.x('xdotool', 'key', ...keys);
    },
    // Leaves every card, which saves what was typed.
    leave() {
      return this.driver.executeScript('document.activeElement?.blur()');
    },
    // A new note at the top of the list shown, its title focused; answers its id.
    async newCard() {
      return this.driver.executeScript(`document.getElementById('add-note').click();
        return document.activeElement?.closest('article')?.dataset.id ?? null;`);
    },
    showList(list) {
      return this.driver.executeScript(`document.querySelector('.tab[data-list="' + arguments[0] + '"]').click()`, list);
    },
    // Drags a card by its grip onto the other list's tab, as the user moves a
    // card to that list. Answers whether the board shows it there after.
    async moveCard(id, list) {
      const card = (await this.board()).find((shown) => shown.id === id);
      if (!card || card.list === list) return false;
      await this.showList(card.list);
      // The other machine may move or remove the card meanwhile.
      const shown = await waitFor(() => showsOnly(this.driver, id, card.list), { message: `${id} shown in ${card.list}` })
        .then(() => true, () => false);
      if (!shown) return false;
      const where = () => this.driver.executeScript(
        `const [id, list] = arguments;
         const card = document.querySelector('article[data-id="' + id + '"]');
         card.scrollIntoView({ block: 'center' });
         const centre = (node) => { const box = node.getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 }; };
         const grip = centre(card.querySelector('.card-grip'));
         return { grip, tab: centre(document.querySelector('.tab[data-list="' + list + '"]')),
                  onGrip: Boolean(document.elementFromPoint(grip.x, grip.y)?.closest('.card-grip')) };`,
        id,
        list,
      );
      const panel = await panelWindow(desktop);
      const screen = ({ x, y }) => [Math.round(panel.x + x), Math.round(panel.y + y)];
      let points = await where();
      // WebKit finds nothing inside a card made by the New note button until
      // the card is first clicked (a press on its grip reaches the card
      // itself): the user's first click wakes it, as here.
      if (!points.onGrip) {
        await desktop.x('xdotool', 'mousemove', '--sync', ...screen(points.grip), 'click', '1');
        points = await waitFor(async () => {
          const now = await where();
          return now.onGrip && now;
        }, { message: `${id}'s grip under the pointer` }).catch(() => null);
        if (!points) return false;
      }
      const [x0, y0] = screen(points.grip);
      const [x1, y1] = screen(points.tab);
      await desktop.x('xdotool', 'mousemove', '--sync', x0, y0);
      await desktop.x('xdotool', 'mousedown', '1');
      for (let step = 1; step <= 6; step++) {
        await desktop.x('xdotool', 'mousemove', '--sync', Math.round(x0 + ((x1 - x0) * step) / 6), Math.round(y0 + ((y1 - y0) * step) / 6));
      }
      await desktop.x('xdotool', 'mouseup', '1');
      return waitFor(() => showsOnly(this.driver, id, list).catch(() => false), { message: `${id} moved to ${list}` })
        .then(() => true, () => false);
    },
    // Backspace in the empty title of an empty card, which deletes it.
    async deleteEmptyCard(id) {
      const at = await caretAtEnd(this.driver, id, 'title');
      if (!at) return false;
      await desktop.x('xdotool', 'key', 'BackSpace');
      return waitFor(async () => !(await this.board()).some((shown) => shown.id === id), { message: `${id} deleted` })
        .then(() => true, () => false);
    },
    // `driftpocket --new TEXT` on this machine.
    quickNote(text) {
      return commandLine(desktop, ['--new', text]);
    },
  };
}

// How the machine's board differs from what its folder holds: it should show
// a card for each card file, in its list, with the file's words, and no
// other card. A conflict copy not yet taken in as a card of its own counts
// as not shown.
export async function boardDifferences(one) {
  const files = await one.files();
  const cards = new Map((await one.board()).map((card) => [card.id, card]));
  const differences = [];
  for (const [path, text] of Object.entries(files)) {
    if (isSecondFile(files, path)) continue;
    const [list, name] = path.split('/');
    const id = name.slice(0, -'.md'.length);
    const card = cards.get(id);
    cards.delete(id);
    // A card with a second file may show in either list.
    const second = `someday/${name}`;
    if (!card) differences.push(`${path} not shown`);
    else if (card.list !== list && !(card.list === 'someday' && isSecondFile(files, second))) differences.push(`${path} shown in ${card.list}`);
    else if (!sameSet(wordsIn(card.text), wordsIn(shownPart(text)))) differences.push(`${path} shown as ${JSON.stringify(card.text)}, not ${JSON.stringify(text)}`);
  }
  for (const card of cards.values()) differences.push(`${card.list}/${card.id} shown with no file`);
  return differences;
}

// Waits until the engines are idle and in sync, and each running program
// shows its folder, and nothing changes any more from one such round to
// the next (a program taking in a conflict copy writes, which syncs again).
// Answers the machines' card files.
export async function settle({ machines, sync }, { timeout = 180000 } = {}) {
  const deadline = Date.now() + timeout;
  let last = null;
  for (;;) {
    const left = () => Math.max(1000, deadline - Date.now());
    await sync.waitInSync({ timeout: left() });
    for (const one of machines) {
      if (!one.running) continue;
      let differences = [];
      await waitFor(async () => (differences = await boardDifferences(one)).length === 0, { timeout: left(), message: 'the board' })
        .catch(() => {
          throw new Error(`the ${one.name}'s board does not show its folder: ${differences.join('; ')}`);
        });
    }
    const files = await Promise.all(machines.map((one) => one.files()));
    const now = JSON.stringify(files);
    if (now === last) return files;
    if (Date.now() > deadline) throw new Error(`the machines did not settle: ${now}`);
    last = now;
  }
}

// Starts both machines and the sync between them; their programs run once
// this answers. watchDelay: Syncthing's file watcher delay in seconds.
export async function startMachines({ watchDelay = 1 } = {}) {
  const machines = [];
  let sync = null;
  const stop = async () => {
    for (const one of machines) await one.stop().catch(() => {});
    await sync?.stop();
    for (const one of machines) await one.desktop.stop();
  };
  try {
    for (const name of ['laptop', 'desktop']) {
      const one = machine(name, await startDesktop());
      machines.push(one);
      for (const list of LISTS) await mkdir(join(one.notes, list), { recursive: true });
    }
    sync = await startSyncthingPair(machines.map(({ notes }) => notes), { watchDelay });
    for (const one of machines) await one.start();
    return { machines, sync, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}
