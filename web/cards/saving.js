// Writing cards to the host. A change marks the card dirty and restarts its
// autosave; leaving it, hiding the panel or quitting saves at once. Deleting
// and moving a card also go through here, so a card's host file follows one
// path only.
import { host } from '../host.js';
import { serializeCard } from '../card-format.js';
import { allCards, isRegistered, unregister } from './records.js';
import { scheduleOpenTaskCount } from './open-tasks.js';
import { textStamp } from './text-stamp.js';

const AUTOSAVE_MS = 400;
// Steady typing never pauses for the autosave; a crash then loses at most
// this much of it.
const MAX_WAIT_MS = 2000;
// A failed save is tried again this often until it gets through.
const RETRY_MS = 3000;

// Told when a card's save fails or gets through after failing (given by the
// views, which show the failure on the card).
let saveStateChanged = () => {};

export function onSaveStateChanged(callback) {
  saveStateChanged = callback;
}

// Told when a save is about to replace another program's version of the card
// (`card.outside`), which then has to stand beside it (given by the views).
let keepOutside = () => {};

export function onOutsideVersionReplaced(callback) {
  keepOutside = callback;
}

// Saves sent so far, all cards together: a version listed before a card's
// save went out may be what that save replaced.
let savesSent = 0;

export const saveCount = () => savesSent;

// The stamp of the card's text as the page last had it, which the host
// tells the versions the page has by. A card the host holds no text of yet
// has only the text its first save is carrying.
const baseOf = (card) => textStamp(card.savedText ?? card.sending[0] ?? '');

// The other program's version the card held, handed on to be kept before the
// card's own text replaces it.
export function keepOutsideVersion(card) {
  const { outside } = card;
  card.outside = null;
  if (outside) keepOutside(card, outside);
}

function scheduleSave(card, delay) {
  clearTimeout(card.timer);
  card.timer = setTimeout(() => saveCard(card), delay);
}

export function cardChanged(card) {
  scheduleOpenTaskCount();
  card.dirty = true;
  const now = Date.now();
  card.dirtySince ??= now;
  scheduleSave(card, Math.max(0, Math.min(AUTOSAVE_MS, card.dirtySince + MAX_WAIT_MS - now)));
}

function setSaveError(card, error) {
  if (card.saveError === error) return;
  card.saveError = error;
  saveStateChanged(card);
}

// Sends the whole card text when the card is dirty. `dirty` is cleared before
// the host answers, so an edit made meanwhile leads to a second, complete save.
// A failed save leaves the card dirty, marked with the host's reason, and
// tries again until it gets through.
export async function saveCard(card) {
  clearTimeout(card.timer);
  card.timer = null;
  if (!card.dirty || !isRegistered(card)) return;
  keepOutsideVersion(card);
  card.dirty = false;
  card.dirtySince = null;
  card.saved = true;
  const text = serializeCard(card);
  card.sending.push(text);
  const sent = (card.lastSave = ++savesSent);
  try {
    await host.saveNote(card.id, card.list, text, baseOf(card));
    card.savedText = text;
    // A version listed before this save went out was the host's to keep:
    // the save named the older text it built on.
    if (card.outside && card.outside.listedAfter < sent) card.outside = null;
    setSaveError(card, null);
  } catch (error) {
    card.dirty = true;
    console.error('save failed', error);
    setSaveError(card, String(error?.message ?? error));
    if (isRegistered(card) && !card.timer) scheduleSave(card, RETRY_MS);
  } finally {
    card.sending.splice(card.sending.indexOf(text), 1);
  }
}

export function flushSaves() {
  return Promise.all(allCards().map(saveCard));
}

// The reason a card could not be saved, when any card could not; else null.
export function unsavedReason() {
  return allCards().find((card) => card.dirty && card.saveError !== null)?.saveError ?? null;
}

// Saves everything, then quits; while a card cannot be saved the user is
// asked first, and staying keeps every card as it is.
export async function quitWhenSaved() {
  await flushSaves();
  const reason = unsavedReason();
  try {
    if (reason === null || (await host.confirmQuit(reason))) await host.quit();
  } catch (error) {
    console.error('quit failed', error);
  }
}

// The ids of the cards whose deletion the host has not answered yet: a
// listing meanwhile may still hold the file, with the card's text or with
// another program's, which the deletion leaves in place (the host then
// tells the page to list the cards again).
const deleting = new Set();

export const isBeingDeleted = (id) => deleting.has(id);

// Unregisters the card and deletes its file; answers false for a card that
// was no longer registered.
export function forgetCard(card) {
  if (!isRegistered(card)) return false;
  keepOutsideVersion(card);
  letGo(card);
  if (card.saved) {
    deleting.add(card.id);
    host.deleteNote(card.id, baseOf(card))
      .catch((error) => console.error('delete failed', error))
      .finally(() => deleting.delete(card.id));
  }
  return true;
}

// Unregisters the card and leaves its file alone (the file is already gone,
// or another record now stands for it).
export function letGo(card) {
  if (!unregister(card)) return false;
  clearTimeout(card.timer);
  return true;
}

// Moves the card to the top of the other list once its last text is saved,
// so the host never gets the old text after the move. `placed` shows the
// card in its new list before the host is told.
export async function moveCard(card, list, placed) {
  if (card.list === list) return;
  await saveCard(card);
  card.list = list;
  card.moving++;
  placed();
  try {
    await host.moveNote(card.id, list);
  } catch (error) {
    console.error('move failed', error);
  } finally {
    card.moving--;
  }
}
