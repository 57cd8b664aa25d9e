// The page without a DOM, for the sync fuzzer: the page's own cards layer
// (web/cards: card records, reconcile planning, saving, through web/host.js
// and its bridge), bundled as the page bundles it and run in a context of
// its own per page, with time in the test's hands. Around it, what the views
// and main.js do with it, minus the elements: building and dropping cards
// as a reconcile plans it, creating, moving and deleting cards, and the
// focus (the card the user is in, which a reconcile leaves alone).
import { buildSync } from 'esbuild';
import vm from 'node:vm';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const webFolder = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'web');

const LAYER = `
export { host } from './host.js';
export { LISTS, cardById, allCards, cardRecord, newCardId, register } from './cards/records.js';
export { cardChanged, flushSaves, forgetCard, keepOutsideVersion, letGo, moveCard, onOutsideVersionReplaced, saveCard, saveCount } from './cards/saving.js';
export { forgetConflict, markAsOtherVersion } from './cards/conflicts.js';
export { planReconcile } from './cards/reconcile.js';
export { serializeCard } from './card-format.js';
`;

let layerSource = null;
function cardsLayerSource() {
  layerSource ??= buildSync({
    stdin: { contents: LAYER, resolveDir: webFolder, sourcefile: 'cards-layer.js' },
    bundle: true,
    format: 'iife',
    globalName: 'cardsLayer',
    target: 'es2022',
    write: false,
    logLevel: 'warning',
  }).outputFiles[0].text;
  return layerSource;
}

// Time for every page of a run: timers fire only when the test moves it on.
export class VirtualClock {
  constructor(start) {
    this.now = start;
    this.timers = [];
    this.made = 0;
  }

  setTimeout(owner, callback, ms) {
    const timer = { owner, callback, due: this.now + Math.max(0, Number(ms) || 0), order: this.made++ };
    this.timers.push(timer);
    return timer;
  }

  clearTimeout(timer) {
    const at = this.timers.indexOf(timer);
    if (at >= 0) this.timers.splice(at, 1);
  }

  // Forgets every timer of a page that is gone.
  drop(owner) {
    this.timers = this.timers.filter((timer) => timer.owner !== owner);
  }

  pending(owner) {
    return this.timers.some((timer) => timer.owner === owner);
  }

  // Moves time on by `ms`, firing each timer that comes due in order and
  // letting promises run (`letRun`) after each.
  async advance(ms, letRun) {
    const end = this.now + ms;
    for (;;) {
      const due = this.timers.filter((timer) => timer.due <= end).sort((a, b) => a.due - b.due || a.order - b.order)[0];
      if (!due) break;
      this.clearTimeout(due);
      this.now = Math.max(this.now, due.due);
      due.callback();
      await letRun();
    }
    this.now = end;
  }
}

// One page. `call` (message) answers the host's JSON text for a page call
// or rejects with the host's error, as the web view's bridge does.
export class PageDouble {
  constructor({ clock, random, call }) {
    this.errors = [];
    this.focused = null;
    this.ready = false;
    this.changedWhileStarting = false;
    this.running = null;
    this.again = false;
    const page = this;
    const VirtualDate = class extends Date {
      constructor(...args) {
        super(...(args.length ? args : [clock.now]));
      }
      static now() {
        return clock.now;
      }
    };
    const context = vm.createContext({
      window: { webkit: { messageHandlers: { driftpocket: { postMessage: call } } } },
      setTimeout: (callback, ms) => clock.setTimeout(page, callback, ms),
      clearTimeout: (timer) => timer && clock.clearTimeout(timer),
      Date: VirtualDate,
      crypto: { randomUUID: () => random.uuid() },
      console: {
        error: (...parts) => page.errors.push(parts.map((part) => String(part?.message ?? part)).join(' ')),
        warn: () => {},
        log: () => {},
      },
    });
    vm.runInContext(cardsLayerSource(), context);
    this.layer = context.cardsLayer;
    this.layer.onOutsideVersionReplaced((card, stored) => this.keepOutsideCopy(card, stored));
  }

  // ---- main.js: start-up and the host's events ------------------------------

  async start() {
    const notes = await this.layer.host.listNotes();
    for (const stored of notes) this.build(stored);
    this.ready = true;
    if (this.changedWhileStarting) this.reconcile();
  }

  deliver({ event, payload }) {
    if (event === 'notes-changed') {
      if (this.ready) this.reconcile();
      else this.changedWhileStarting = true;
    } else if (event === 'note-added') {
      // views/board.js showAddedCard
      if (payload?.id && !this.layer.cardById(payload.id)) this.build(payload);
    }
  }

  panelShown() {
    if (this.ready) this.reconcile();
  }

  // Hiding the panel saves everything.
  hide() {
    this.blur();
    return this.layer.flushSaves();
  }

  // ---- views/card-view.js and views/reconcile.js, without elements ----------

  build(stored, options) {
    const card = this.layer.cardRecord(stored, options);
    card.title = { textContent: card.title };
    this.layer.register(card);
    return card;
  }

  busy(card) {
    return card === this.focused;
  }

  reconcile() {
    if (this.running) {
      this.again = true;
      return this.running;
    }
    this.running = (async () => {
      try {
        do {
          this.again = false;
          const listedAfter = this.layer.saveCount();
          let stored;
          try {
            stored = await this.layer.host.listNotes();
          } catch (error) {
            // The page shows the folder's problem; the fuzzer's folders can
            // always be read, so it counts as an error.
            this.errors.push(`cannot read the notes folder: ${error?.message ?? error}`);
            return;
          }
          const plan = this.layer.planReconcile(stored, (card) => this.busy(card));
          if (plan.changed) this.apply(plan, listedAfter);
        } while (this.again);
      } catch (error) {
        this.errors.push(`reconcile failed ${error?.message ?? error}`);
      } finally {
        this.running = null;
      }
    })();
    return this.running;
  }

  apply({ lists, held, gone }, listedAfter) {
    for (const card of gone) this.drop(card);
    for (const { card, outside } of held) this.holdOutside(card, outside, listedAfter);
    if (gone.length) this.trace?.(`gone ${gone.map((card) => card.id.slice(0, 8)).join(' ')}`);
    for (const list of this.layer.LISTS) {
      for (const { action, card, stored, outside } of lists[list]) {
        if (action !== 'keep' || outside) this.trace?.(`${action} ${(card ?? stored).id.slice(0, 8)} ${JSON.stringify((outside ?? stored)?.content ?? '')}`);
        if (action !== 'keep') this.buildInPlace(stored, card);
        else if (outside) this.holdOutside(card, outside, listedAfter);
      }
    }
  }

  drop(card) {
    this.layer.letGo(card);
    if (this.focused === card) this.focused = null;
  }

  buildInPlace(stored, replaced) {
    if (replaced) this.drop(replaced);
    return this.build(stored);
  }

  // The other program's version waits on the card for its next save.
  holdOutside(card, stored, listedAfter) {
    const { layer } = this;
    if (card.outside && card.lastSave > card.outside.listedAfter) layer.keepOutsideVersion(card);
    card.outside = { ...stored, listedAfter };
    card.savedText = stored.content;
    layer.cardChanged(card);
  }

  // ... and becomes a card of its own when that save is about to replace it.
  keepOutsideCopy(card, stored) {
    this.keepOtherVersion(card.list, stored, card.id);
  }

  // Another program's version of card `of`, as a card of its own marked so.
  keepOtherVersion(list, stored, of) {
    const { layer } = this;
    const copy = this.build({ id: layer.newCardId(), list, content: stored.content, updated: stored.updated }, { saved: false });
    layer.markAsOtherVersion(copy, of, stored.updated);
    copy.dirty = true;
    layer.saveCard(copy);
  }

  // ---- the user ---------------------------------------------------------------

  cards() {
    return this.layer.allCards();
  }

  focus(card) {
    if (this.focused !== card) this.blur();
    this.focused = card;
  }

  // Leaving a card saves it.
  blur() {
    const card = this.focused;
    this.focused = null;
    if (card) this.layer.saveCard(card);
  }

  // Types a word at the end of the card's title or body.
  type(card, where, word) {
    this.focus(card);
    if (where === 'title') card.title.textContent = card.title.textContent ? `${card.title.textContent} ${word}` : word;
    else card.pendingBody = card.pendingBody.trim() ? `${card.pendingBody} ${word}` : word;
    // An edit settles a conflict the card was marked with.
    this.layer.forgetConflict(card);
    this.layer.cardChanged(card);
  }

  // views/board.js createCard: saved at once, its title focused.
  createCard(list) {
    const { layer } = this;
    const card = this.build({ id: layer.newCardId(), list, content: '', updated: Date.now() }, { saved: false, kind: 'note' });
    card.dirty = true;
    layer.saveCard(card);
    this.focus(card);
    return card;
  }

  isEmpty(card) {
    return !card.title.textContent.trim() && !card.pendingBody.trim();
  }

  // Backspace in the empty title of an empty card: it goes in a zero-delay
  // timeout (behaviours/card-keys.js), and the focus with it.
  deleteEmpty(card, clock) {
    this.focus(card);
    clock.setTimeout(this, () => {
      if (this.layer.forgetCard(card) && this.focused === card) this.focused = null;
    }, 0);
  }

  // A drop on the other list's tab (views/board.js moveCardToList).
  move(card, list) {
    return this.layer.moveCard(card, list, () => {});
  }

  // Whether anything the page started is still under way.
  busyWithWork(clock) {
    return Boolean(this.running) || clock.pending(this) ||
      this.cards().some((card) => card.dirty || card.sending.length > 0);
  }

  // The card's text as the page would write it now.
  text(card) {
    return this.layer.serializeCard(card);
  }
}
