// Writing cards to the host. A change marks the card dirty and restarts its
// autosave; leaving it, hiding the panel or quitting saves at once. Deleting
// and moving a card also go through here, so a card's host file follows one
// path only.
import { host } from '../host.js';
import { serializeCard } from '../card-format.js';
import { allCards, isRegistered, unregister } from './records.js';
import { scheduleOpenTaskCount } from './open-tasks.js';

const AUTOSAVE_MS = 400;

export function cardChanged(card) {
  scheduleOpenTaskCount();
  card.dirty = true;
  clearTimeout(card.timer);
  card.timer = setTimeout(() => saveCard(card), AUTOSAVE_MS);
}

// Sends the whole card text when the card is dirty. `dirty` is cleared before
// the host answers, so an edit made meanwhile leads to a second, complete save.
export async function saveCard(card) {
  clearTimeout(card.timer);
  card.timer = null;
  if (!card.dirty || !isRegistered(card)) return;
  card.dirty = false;
  card.saved = true;
  try {
    await host.saveNote(card.id, card.list, serializeCard(card));
  } catch (error) {
    card.dirty = true;
    console.error('save failed', error);
  }
}

export function flushSaves() {
  return Promise.all(allCards().map(saveCard));
}

// Unregisters the card and deletes its file; answers false for a card that
// was no longer registered.
export function forgetCard(card) {
  if (!unregister(card)) return false;
  clearTimeout(card.timer);
  if (card.saved) host.deleteNote(card.id).catch((error) => console.error('delete failed', error));
  return true;
}

// Moves the card to the top of the other list once its last text is saved,
// so the host never gets the old text after the move. `placed` shows the
// card in its new list before the host is told.
export async function moveCard(card, list, placed) {
  if (card.list === list) return;
  await saveCard(card);
  card.list = list;
  placed();
  try {
    await host.moveNote(card.id, list);
  } catch (error) {
    console.error('move failed', error);
  }
}
