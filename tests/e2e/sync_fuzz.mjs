// The sync fuzzer against the real thing: two machines (machines.mjs), each
// running the program, their notes folders synced by two Syncthing daemons.
// A seed makes a schedule of random steps by the users (typing unique words,
// new cards, moves, deleting empty cards), by other programs on either
// machine (writing a card in place, through a temporary file, or deleting
// it and making it anew), by the command line (`--new`), by the network (the
// link cut and back) and by fate (a program killed and started again). At
// the end the link is back, both programs run and everything settles; then
// both folders must be the same, every word saved on either machine must be
// in some card on both, no text may stand twice, no card may show a failed
// save, and no program may have crashed.
//
// Real time, real processes: a seed makes the same choices, but what they
// meet depends on timing, so a replay may need a few runs to fail again.
import { readFileSync, renameSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { readdir, rm, stat } from 'node:fs/promises';
import { join } from 'node:path';
import { LISTS, cardFiles, settle } from './machines.mjs';
import { WordLedger, faultsAtEnd, wordCounts } from '../sync/ledger.mjs';
import { randomSource } from '../sync/random.mjs';
import { runSteps } from '../sync/schedule.mjs';
import { inSteadyOrder } from '../sync/steady_order.mjs';
import { wordMaker } from '../sync/words.mjs';

export const STEP_WEIGHTS = {
  type: 30, newCard: 5, move: 4, deleteEmpty: 3, leave: 6, wait: 10,
  outside: 7, quickNote: 2, pause: 2, resume: 3, kill: 1, restart: 3,
};

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Empties both notes folders (through the sync, so that the engines agree)
// and the programs' own files beside them, with the programs stopped.
async function emptyBoth(pair) {
  for (const machine of pair.machines) await machine.stop();
  for (const machine of pair.machines) {
    for (const folder of ['', ...LISTS]) {
      for (const entry of await readdir(join(machine.notes, folder), { withFileTypes: true }).catch(() => [])) {
        if (entry.isFile()) rmSync(join(machine.notes, folder, entry.name), { force: true });
      }
    }
  }
  await pair.sync.waitInSync();
  for (const machine of pair.machines) {
    await rm(join(machine.desktop.dataFolder, 'trash'), { recursive: true, force: true });
    await rm(join(machine.desktop.dataFolder, 'order.json'), { force: true });
  }
}

class RealRun {
  constructor(pair, seed, log) {
    this.pair = pair;
    this.machines = pair.machines;
    this.random = randomSource(seed);
    this.word = wordMaker((seed % 60000) * 1000 + 500);
    this.ledger = new WordLedger();
    this.log = log;
    this.faults = [];
    this.linkUp = true;
    this.keysLost = 0;
  }

  // The cards of a machine's board in an order that a seed picks the same
  // from; `drawn` as machine.board takes it.
  async cardsOn(machine, drawn = false) {
    return inSteadyOrder(await machine.board({ drawn }), (card) => `${card.list}\n${card.text}`);
  }

  // What reached the files so far counts as saved.
  async readFolders() {
    for (const machine of this.machines) {
      for (const [path, text] of Object.entries(await cardFiles(machine.notes))) this.ledger.sawFile(path, text);
    }
  }

  async step(kind, machine) {
    const { random } = this;
    const running = machine.running;
    switch (kind) {
      case 'type': {
        const cards = running ? await this.cardsOn(machine) : [];
        if (!cards.length) return null;
        const card = random.pick(cards);
        const where = random.chance(0.4) ? 'title' : 'body';
        const word = this.word();
        try {
          const at = await machine.type(card.id, where, ` ${word}`);
          if (!at) return null;
          this.ledger.typed(word, this.machines.indexOf(machine));
          this.ledger.edited(card.id);
          return `types ${word} into ${card.id.slice(0, 8)}'s ${at}`;
        } catch (error) {
          // The card went while the keys were on their way (moved or taken
          // away by the other machine), or the keys were lost.
          this.keysLost++;
          return `types ${word} into ${card.id.slice(0, 8)}'s ${where}: the keys did not reach it (${error.message.split(';')[0]})`;
        }
      }
      case 'newCard': {
        if (!running) return null;
        const id = await machine.newCard();
        if (id) this.ledger.made(id);
        return id && `new card ${id.slice(0, 8)}`;
      }
      case 'move': {
        const cards = running ? await this.cardsOn(machine) : [];
        if (!cards.length) return null;
        const card = random.pick(cards);
        const list = card.list === 'today' ? 'someday' : 'today';
        const moved = await machine.moveCard(card.id, list);
        return `moves ${card.id.slice(0, 8)} to ${list}${moved ? '' : ': it did not move'}`;
      }
      case 'deleteEmpty': {
        const empty = running ? (await this.cardsOn(machine, true)).filter((card) => !card.text.trim()) : [];
        if (!empty.length) return null;
        const card = random.pick(empty);
        const deleted = await machine.deleteEmptyCard(card.id);
        return `deletes empty ${card.id.slice(0, 8)}${deleted ? '' : ': it stayed'}`;
      }
      case 'leave':
        if (!running) return null;
        await machine.leave();
        return 'leaves the card';
      case 'wait': {
        const ms = random.pick([100, 300, 1000, 2500]);
        await pause(ms);
        return `${ms} ms pass`;
      }
      case 'outside':
        return this.outsideWrite(machine);
      case 'quickNote': {
        const word = this.word();
        this.ledger.written(word, this.machines.indexOf(machine), 'quick note');
        const { code, output } = await machine.quickNote(`Quick ${word}`);
        if (code !== 0) this.faults.push(`driftpocket --new failed on the ${machine.name}: ${output}`);
        return `driftpocket --new "Quick ${word}"${running ? '' : ' (no copy running)'}`;
      }
      case 'pause':
        if (!this.linkUp) return null;
        await this.pair.sync.pause();
        this.linkUp = false;
        return 'link cut';
      case 'resume':
        if (this.linkUp) return null;
        await this.pair.sync.resume();
        this.linkUp = true;
        return 'link back';
      case 'kill':
        if (!running) return null;
        await machine.kill();
        this.ledger.programEnded(this.machines.indexOf(machine));
        return 'program killed';
      case 'restart':
        if (running) return null;
        await machine.start();
        return 'program started';
      default:
        throw new Error(`unknown step ${kind}`);
    }
  }

  // Another program appends a word to one of the machine's card files, as
  // an editor saves: in place, through a temporary file renamed over it,
  // or by deleting the file and making it anew a moment later.
  async outsideWrite(machine) {
    const files = await cardFiles(machine.notes);
    const paths = inSteadyOrder(Object.keys(files), (path) => files[path]);
    if (!paths.length) return null;
    const path = this.random.pick(paths);
    const file = join(machine.notes, path);
    const word = this.word();
    let text;
    try {
      text = `${readFileSync(file, 'utf8').trimEnd()}\n\n${word}\n`;
    } catch {
      return null;
    }
    this.ledger.written(word, this.machines.indexOf(machine), 'another program');
    const style = this.random.pick(['in place', 'temporary file', 'delete and create']);
    if (style === 'in place') {
      this.ledger.writingOver(file, text);
      writeFileSync(file, text);
    } else if (style === 'temporary file') {
      const temporary = join(machine.notes, path.replace(/([^/]+)$/, '.$1.outside~'));
      writeFileSync(temporary, text);
      this.ledger.writingOver(file, text);
      renameSync(temporary, file);
    } else {
      try {
        unlinkSync(file);
      } catch {
        // Gone already.
      }
      await pause(this.random.pick([20, 200, 1500]));
      this.ledger.writingOver(file, text);
      writeFileSync(file, text);
    }
    return `another program writes ${word} into ${path} (${style})`;
  }

  // Follows every file that holds `word` on either machine (every file for
  // an empty word), every 30 ms, into the log; answers the function that
  // stops it.
  trace(word) {
    const last = new Map();
    let reading = false;
    const timer = setInterval(async () => {
      if (reading) return;
      reading = true;
      for (const machine of this.machines) {
        const files = await cardFiles(machine.notes);
        for (const path of new Set([...Object.keys(files), ...[...last.keys()].filter((key) => key.startsWith(machine.name)).map((key) => key.slice(machine.name.length + 1))])) {
          const key = `${machine.name}:${path}`;
          const text = files[path]?.includes(word) ? files[path] : null;
          if ((last.get(key) ?? null) !== text) this.log?.(`   ${key} ${text === null ? 'without it' : JSON.stringify(text)}`);
          if (text === null) last.delete(key);
          else last.set(key, text);
        }
      }
      reading = false;
    }, 30);
    return () => clearInterval(timer);
  }

  schedule(steps) {
    return runSteps(this, steps, STEP_WEIGHTS, () => this.readFolders());
  }

  async end() {
    if (!this.linkUp) await this.pair.sync.resume();
    for (const machine of this.machines) if (!machine.running) await machine.start();
    for (const machine of this.machines) await machine.leave();
    let files;
    try {
      files = await settle(this.pair);
    } catch (error) {
      this.faults.push(`did not settle: ${error.message}`);
      files = await Promise.all(this.machines.map((machine) => cardFiles(machine.notes)));
    }
    await this.readFolders();
    const machines = [];
    for (const [index, machine] of this.machines.entries()) {
      if (!machine.running) this.faults.push(`the ${machine.name}'s program ended by itself`);
      const cards = await machine.board().catch((error) => {
        this.faults.push(`the ${machine.name}'s page does not answer: ${error.message}`);
        return [];
      });
      for (const error of await machine.pageErrors().catch(() => [])) this.faults.push(`the ${machine.name}'s page: ${error}`);
      machines.push({
        name: machine.name,
        files: files[index],
        shown: cards.map((card) => card.text),
        marks: cards.filter((card) => card.mark !== null).map((card) => card.mark),
        conflictNotes: new Set(cards.filter((card) => card.note !== null).map((card) => card.id)),
      });
    }
    this.faults.push(...faultsAtEnd(machines, this.ledger));
    await this.explainDifferences(files);
  }

  // For files the two folders hold differently: what each engine holds of
  // them and what is on each disk, so a failing seed shows which side knew what.
  async explainDifferences(files) {
    const [a, b] = files;
    const differing = [...new Set([...Object.keys(a), ...Object.keys(b)])].filter((path) => a[path] !== b[path]);
    for (const path of differing) {
      const onDisk = await Promise.all(this.machines.map(async (machine) => {
        const info = await stat(join(machine.notes, path), { bigint: true }).catch(() => null);
        return info ? { mtimeNs: String(info.mtimeNs), size: Number(info.size), ino: String(info.ino) } : null;
      }));
      this.faults.push(`… ${path}: on disk ${JSON.stringify(onDisk)}, in the engines ${JSON.stringify(await this.pair.sync.fileInfo(path))}`);
    }
  }
}

// Runs one seed's schedule on a running pair, from empty folders and freshly
// started programs; answers its faults and counts.
// `traced`: a word whose files the log follows.
export async function runRealSchedule(pair, seed, steps, { log, traced } = {}) {
  await emptyBoth(pair);
  for (const machine of pair.machines) await machine.start();
  const run = new RealRun(pair, seed, log);
  const stopTracing = traced !== undefined ? run.trace(traced) : () => {};
  try {
    await run.schedule(steps);
    await run.end();
  } catch (error) {
    run.faults.push(`crash: ${error.stack ?? error}`);
  } finally {
    stopTracing();
  }
  return { seed, steps, faults: run.faults, words: wordCounts(run.faults, run.ledger), keysLost: run.keysLost };
}

export const realReplayLine = (seed, steps) =>
  `DRIFTPOCKET_PROGRAM=out/dev/src/driftpocket node tests/e2e/run_sync_fuzz.mjs --seed ${seed} --steps ${steps} --log`;
