// The sync fuzzer's fast variant: two machines, each the real host's notes
// commands and folder watch (host_server) under a page of the page's own
// cards layer (page_double.mjs), their notes folders kept in step by a
// simulated Syncthing (sync_tool.mjs). A seed makes a schedule of random
// steps of all of them, users and other programs; at its end everything
// settles and the machines must agree and have kept every word.
//
// What it models: every host command the page sends, one at a time and in
// the host's order, between any two steps of the sync tool or of another
// program; the host's folder watch (every change of the folders reported
// as the system's watcher would, own writes included) and its announcements;
// the page's autosave, retries, reconcile, moves, deletions and quick notes
// on its own timers; programs killed and started again; the link cut.
// What it leaves out: the editor and the page's elements (a card's body is
// its Markdown, typed at the end), races inside one host command or one
// file operation, and real time.
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, renameSync, rmSync, statSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { HostProcess, dataFolderOf, quickNoteAlone } from './host_process.mjs';
import { PageDouble, VirtualClock } from './page_double.mjs';
import { SyncTool } from './sync_tool.mjs';
import { WordLedger, faultsAtEnd, isCardFile, isSecondFile, wordCounts } from './ledger.mjs';
import { randomSource } from './random.mjs';
import { runSteps } from './schedule.mjs';
import { inSteadyOrder } from './steady_order.mjs';
import { wordMaker } from './words.mjs';

const LISTS = ['today', 'someday'];
const NAMES = ['laptop', 'desktop'];
// Settling rounds before a pair that keeps changing counts as a fault.
const SETTLE_ROUNDS = 60;

const letRun = () => new Promise((resolve) => setImmediate(resolve));


// A file system in memory when there is one: the host flushes every write.
const scratch = () => mkdtempSync(join(existsSync('/dev/shm') ? '/dev/shm' : tmpdir(), 'driftpocket-sync-fuzz-'));

export const STEP_WEIGHTS = {
  type: 24, newCard: 4, move: 4, deleteEmpty: 3, leave: 5, hide: 2, panelShown: 2,
  time: 12, host: 22, event: 8, scan: 8, pull: 14,
  outside: 5, finishOutside: 3, quickNote: 2, pause: 1.5, resume: 2.5, kill: 1, restart: 3,
};

class Machine {
  constructor(index, root, run) {
    this.index = index;
    this.name = NAMES[index];
    this.home = join(root, this.name);
    this.notes = join(dataFolderOf(this.home), 'notes');
    for (const list of LISTS) mkdirSync(join(this.notes, list), { recursive: true });
    this.run = run;
    this.host = null;
    this.page = null;
    this.calls = [];
    this.inbox = [];
    this.seen = new Map();
    // Whether a timer of the host (its watch's look) waits for time.
    this.hostWaiting = false;
  }

  get running() {
    return this.host !== null;
  }

  start() {
    this.host = new HostProcess(this.home);
    this.hostWaiting = false;
    this.calls = [];
    this.inbox = [];
    const page = new PageDouble({
      clock: this.run.clock,
      random: this.run.random,
      // The page's bridge sends a call as its JSON text (or, before, as a value).
      call: (message) => new Promise((resolve, reject) =>
        this.calls.push({ message: typeof message === 'string' ? JSON.parse(message) : message, resolve, reject })),
    });
    this.page = page;
    if (this.run.traced) page.trace = (line) => this.run.log?.(`   ${this.name}'s page: ${line}`);
    page.start().catch((error) => page.errors.push(`start failed ${error?.message ?? error}`));
  }

  async kill() {
    await this.host.kill();
    this.run.clock.drop(this.page);
    this.host = null;
    this.page = null;
    this.calls = [];
    this.inbox = [];
  }

  // Sends a request to the host; its events wait for the page.
  async ask(request) {
    const reply = await this.host.request(request);
    this.hostWaiting = reply.waiting;
    this.inbox.push(...reply.events);
    return reply;
  }

  // The host takes the page's next call.
  async answerCall() {
    const call = this.calls.shift();
    const reply = await this.ask(call.message);
    const { command, args } = call.message;
    if (this.run.traced && command !== 'set_open_tasks') {
      const answer = reply.error ?? (command === 'list_notes' ? `${JSON.parse(reply.answer).length} cards` : reply.answer);
      this.run.log?.(`   ${this.name}: ${command} ${args.id?.slice(0, 8) ?? ''} ${args.list ?? ''} ${args.content === undefined ? '' : JSON.stringify(args.content)} → ${answer}`);
    }
    if ('error' in reply) call.reject(new Error(JSON.stringify(reply.error)));
    else call.resolve(reply.answer);
    await letRun();
  }

  async deliverEvent() {
    this.page.deliver(this.inbox.shift());
    await letRun();
  }

  // Every entry of the watched folders that changed since the last look, as
  // the system's watcher reports them to the host (its own writes too).
  changedEntries() {
    const now = new Map();
    for (const sub of ['', ...LISTS]) {
      const folder = join(this.notes, sub);
      for (const name of readdirSync(folder)) {
        const path = join(folder, name);
        try {
          const info = statSync(path, { bigint: true });
          if (info.isFile()) now.set(path, `${info.ino}:${info.size}:${info.mtimeNs}`);
        } catch {
          // Gone meanwhile.
        }
      }
    }
    const changed = [...now].filter(([path, identity]) => this.seen.get(path) !== identity).map(([path]) => path);
    for (const path of this.seen.keys()) if (!now.has(path)) changed.push(path);
    this.seen = now;
    return changed;
  }

  // Card files by "<list>/<name>" (and loose files by name).
  files() {
    const files = {};
    for (const sub of ['', ...LISTS]) {
      for (const entry of readdirSync(join(this.notes, sub), { withFileTypes: true })) {
        if (!entry.isFile() || !entry.name.endsWith('.md') || entry.name.startsWith('.')) continue;
        files[sub ? `${sub}/${entry.name}` : entry.name] = readFileSync(join(this.notes, sub, entry.name), 'utf8');
      }
    }
    return files;
  }
}

class Run {
  constructor(seed, log, traced) {
    this.seed = seed;
    this.log = log;
    this.traced = traced;
    this.random = randomSource(seed);
    this.root = scratch();
    this.clock = new VirtualClock(Date.UTC(2030, 0, 1, 9));
    this.machines = [0, 1].map((index) => new Machine(index, this.root, this));
    this.sync = new SyncTool(this.machines.map((machine) => machine.notes), () => this.clock.now);
    this.ledger = new WordLedger();
    this.word = wordMaker((seed % 60000) * 1000);
    this.outsideWork = [];
    this.faults = [];
    for (const machine of this.machines) machine.start();
  }

  // After every step: the watchers report, and the ledger reads what reached the files.
  async afterStep() {
    let wrote = false;
    for (const machine of this.machines) {
      const changed = machine.changedEntries();
      wrote ||= changed.length > 0;
      for (const path of changed) {
        let text = null;
        try {
          text = readFileSync(path, 'utf8');
        } catch {
          // A deletion.
        }
        if (text !== null) this.ledger.sawFile(path, text);
        if (this.traced && (text === null || text.includes(this.traced))) {
          this.log?.(`   ${machine.name}: ${path.slice(machine.notes.length + 1)} ${text === null ? 'gone' : JSON.stringify(text)}`);
        }
      }
      if (changed.length && machine.running) await machine.ask({ changed });
    }
    if (wrote) this.waitForLaterStamps();
  }

  // The kernel stamps files with a coarse clock (a few milliseconds), so
  // two steps close together could give their files the same time, and
  // which copy is newer would be left to chance. After a step that wrote,
  // the run waits until a write would be stamped later, as it is on a
  // machine where steps are people and programs far apart.
  waitForLaterStamps() {
    const probe = join(this.root, 'stamp');
    writeFileSync(probe, '');
    const before = statSync(probe, { bigint: true }).mtimeNs;
    do writeFileSync(probe, '');
    while (statSync(probe, { bigint: true }).mtimeNs === before);
  }

  // Time passes for the pages' timers and the hosts' watch, in slices so
  // that the two keep step. A host is told of the time only while a timer
  // of its waits for it.
  async passTime(ms) {
    for (let left = ms; left > 0; left -= 50) {
      const slice = Math.min(50, left);
      for (const machine of this.machines) {
        if (machine.running && machine.hostWaiting) await machine.ask({ advance: slice });
      }
      await this.clock.advance(slice, letRun);
    }
  }

  // The card files, in an order that a seed always picks the same from.
  cardFilesOf(machine) {
    const files = machine.files();
    return inSteadyOrder(Object.keys(files).filter((path) => path.includes('/')), (path) => files[path]);
  }

  cardsOf(page) {
    if (!page?.ready) return [];
    return inSteadyOrder(page.cards(), (card) => `${card.list}\n${page.text(card)}`);
  }

  // One step of the kind; answers a line for the log, or null when the
  // step had nothing to act on.
  async step(kind, machine) {
    const { random, page } = { random: this.random, page: machine.page };
    const cards = this.cardsOf(page);
    switch (kind) {
      case 'type': {
        if (!cards.length) return null;
        const card = random.pick(cards);
        const where = random.chance(0.4) ? 'title' : 'body';
        const word = this.word();
        page.type(card, where, word);
        this.ledger.typed(word, machine.index);
        this.ledger.edited(card.id);
        return `types ${word} into ${card.id.slice(0, 8)}'s ${where}`;
      }
      case 'newCard': {
        if (!page?.ready) return null;
        const card = page.createCard(random.pick(LISTS));
        this.ledger.made(card.id);
        return `new card ${card.id.slice(0, 8)} in ${card.list}`;
      }
      case 'move': {
        if (!cards.length) return null;
        const card = random.pick(cards);
        const list = card.list === 'today' ? 'someday' : 'today';
        page.move(card, list);
        return `moves ${card.id.slice(0, 8)} to ${list}`;
      }
      case 'deleteEmpty': {
        const empty = cards.filter((card) => page.isEmpty(card));
        if (!empty.length) return null;
        const card = random.pick(empty);
        page.deleteEmpty(card, this.clock);
        // Its zero-delay timeout comes before the user's next key.
        await this.clock.advance(0, letRun);
        return `deletes empty ${card.id.slice(0, 8)}`;
      }
      case 'leave':
        if (!page?.focused) return null;
        page.blur();
        return 'leaves the card';
      case 'hide':
        if (!page) return null;
        page.hide();
        return 'hides the panel';
      case 'panelShown':
        if (!page) return null;
        page.panelShown();
        return 'shows the panel';
      case 'time': {
        const ms = random.pick([20, 50, 150, 400, 1000, 2500]);
        await this.passTime(ms);
        return `${ms} ms pass`;
      }
      case 'host':
        if (!machine.calls.length) return null;
        await machine.answerCall();
        return 'host answers a call';
      case 'event':
        if (!machine.inbox.length || !page) return null;
        await machine.deliverEvent();
        return 'page takes an event';
      case 'scan':
        return `sync scans: ${this.sync.scan(machine.index).join(', ') || 'nothing new'}`;
      case 'pull': {
        const pending = this.sync.pending(machine.index);
        if (!pending.length) return null;
        const path = random.pick(pending);
        const touched = this.sync.pull(machine.index, path);
        return touched ? `sync pulls ${path}${touched.length > 1 ? ` (conflict: ${touched[1]})` : ''}` : `sync waits for a scan of ${path}`;
      }
      case 'outside':
        return this.outsideWrite(machine);
      case 'finishOutside': {
        const work = this.outsideWork.findIndex((item) => item.machine === machine);
        if (work < 0) return null;
        return this.outsideWork.splice(work, 1)[0].finish();
      }
      case 'quickNote': {
        const word = this.word();
        this.ledger.written(word, machine.index, 'quick note');
        if (machine.running) await machine.ask({ new: `Quick ${word}` });
        else await quickNoteAlone(machine.home, `Quick ${word}`);
        return `driftpocket --new "Quick ${word}"${machine.running ? '' : ' (no copy running)'}`;
      }
      case 'pause':
        if (!this.sync.linkUp) return null;
        this.sync.linkUp = false;
        return 'link cut';
      case 'resume':
        if (this.sync.linkUp) return null;
        this.sync.linkUp = true;
        return 'link back';
      case 'kill':
        if (!machine.running) return null;
        await machine.kill();
        this.ledger.programEnded(machine.index);
        return 'program killed';
      case 'restart':
        if (machine.running) return null;
        machine.start();
        return 'program started';
      default:
        throw new Error(`unknown step ${kind}`);
    }
  }

  // Another program appends a word to a card file: in place, through a
  // temporary file renamed over it, or by deleting it and making it anew.
  // The last two finish in a later step.
  outsideWrite(machine) {
    const files = this.cardFilesOf(machine).filter((path) => !this.outsideWork.some((work) => work.path === path));
    if (!files.length) return null;
    const path = this.random.pick(files);
    const file = join(machine.notes, path);
    const word = this.word();
    const text = `${readFileSync(file, 'utf8').trimEnd()}\n\n${word}\n`;
    this.ledger.written(word, machine.index, 'another program');
    const style = this.random.pick(['in place', 'temporary file', 'delete and create']);
    if (style === 'in place') {
      writeFileSync(file, text);
    } else if (style === 'temporary file') {
      const temporary = join(machine.notes, path.replace(/([^/]+)$/, '.$1.outside~'));
      writeFileSync(temporary, text);
      this.outsideWork.push({ machine, path, finish: () => {
        this.ledger.writingOver(file, text);
        renameSync(temporary, file);
        return `another program renames its copy over ${path}`;
      } });
    } else {
      unlinkSync(file);
      this.outsideWork.push({ machine, path, finish: () => {
        this.ledger.writingOver(file, text);
        writeFileSync(file, text);
        return `another program makes ${path} anew`;
      } });
    }
    return `another program writes ${word} into ${path} (${style})`;
  }

  schedule(steps) {
    return runSteps(this, steps, STEP_WEIGHTS, () => this.afterStep());
  }

  // Everything comes to rest: other programs finish, the link is back,
  // every program runs, the users leave their cards, and then hosts, pages,
  // timers and the sync tool go on until a whole round changes nothing.
  async settle() {
    for (const work of this.outsideWork.splice(0)) {
      const line = work.finish();
      this.log?.(`end: ${line}`);
    }
    this.sync.linkUp = true;
    for (const machine of this.machines) if (!machine.running) machine.start();
    await this.afterStep();
    for (const machine of this.machines) machine.page.hide();
    for (let round = 0; round < SETTLE_ROUNDS; round++) {
      let moved = false;
      for (let busy = true; busy; ) {
        busy = false;
        for (const machine of this.machines) {
          while (machine.calls.length || machine.inbox.length) {
            if (machine.calls.length) await machine.answerCall();
            else await machine.deliverEvent();
            await this.afterStep();
            busy = moved = true;
          }
        }
      }
      await this.passTime(500);
      await this.afterStep();
      for (const machine of this.machines) if (this.sync.scan(machine.index).length) moved = true;
      for (const machine of this.machines) {
        for (let pending = this.sync.pending(machine.index); pending.length; pending = this.sync.pending(machine.index)) {
          if (!this.sync.pull(machine.index, pending[0])) break;
          moved = true;
          await this.afterStep();
        }
      }
      const working = this.machines.some((machine) => machine.calls.length || machine.inbox.length ||
        machine.page.busyWithWork(this.clock));
      if (!moved && !working && this.sync.inSync()) return true;
    }
    return false;
  }

  // What each machine holds and shows at the end, and the page's own
  // faults: a card that is not what its file says, a failed save, a crash.
  async end() {
    const settled = await this.settle();
    if (!settled) this.faults.push('did not settle');
    const machines = this.machines.map((machine) => {
      const { page } = machine;
      const files = machine.files();
      for (const error of page.errors) this.faults.push(`the ${machine.name}'s page: ${error}`);
      if (!machine.host.running) this.faults.push(`the ${machine.name}'s host ended: ${machine.host.stderr}`);
      const cards = page.cards();
      for (const card of cards) {
        const text = files[`${card.list}/${card.id}.md`];
        if (text === undefined) this.faults.push(`the ${machine.name} shows ${card.id} with no file in ${card.list}`);
        else if (text !== card.savedText || card.dirty) this.faults.push(`the ${machine.name} shows ${card.id} otherwise than its file`);
      }
      // A card with a second file may show in either list.
      const shownAt = new Set(cards.map((card) => `${card.list}/${card.id}.md`));
      for (const path of Object.keys(files)) {
        if (!isCardFile(path) || isSecondFile(files, path)) continue;
        const second = path.replace(/^today\//, 'someday/');
        const shown = shownAt.has(path) || (second !== path && isSecondFile(files, second) && shownAt.has(second));
        if (!shown) this.faults.push(`the ${machine.name} does not show ${path}`);
      }
      return {
        name: machine.name,
        files,
        shown: cards.map((card) => `${card.title.textContent}\n${card.pendingBody}`),
        marks: cards.filter((card) => card.saveError !== null).map((card) => card.saveError),
        conflictNotes: new Set(cards.filter((card) => card.meta['conflict-of']).map((card) => card.id)),
      };
    });
    this.faults.push(...faultsAtEnd(machines, this.ledger));
  }

  async close() {
    for (const machine of this.machines) await machine.host?.close();
    rmSync(this.root, { recursive: true, force: true });
  }
}

// Runs the schedule of one seed; answers its faults and word counts.
// `traced`: a word whose every file the log follows.
export async function runSchedule(seed, steps, { log, traced } = {}) {
  const run = new Run(seed, log, traced);
  try {
    await run.schedule(steps);
    await run.end();
    return { seed, steps, faults: run.faults, words: wordCounts(run.faults, run.ledger) };
  } catch (error) {
    return { seed, steps, faults: [`crash: ${error.stack ?? error}`], words: { checked: 0, lost: 0 } };
  } finally {
    await run.close();
  }
}

// The fewest steps of a failing seed's schedule that still fail (with the
// same first fault kind): the replay to keep.
export async function shrink(seed, steps) {
  const kind = (result) => result.faults[0]?.split(':')[0];
  const wanted = kind(await runSchedule(seed, steps));
  let low = 0;
  let high = steps;
  while (high - low > 1) {
    const middle = Math.floor((low + high) / 2);
    if (kind(await runSchedule(seed, middle)) === wanted) high = middle;
    else low = middle;
  }
  return high;
}

export const replayLine = (seed, steps) => `node tests/sync/run_fast_fuzz.mjs --seed ${seed} --steps ${steps} --log`;
