// The card records the page shows, one per card id, in the order they were
// added. A record holds the card as its file says it (id, list, kind, front
// matter, the text the host last held) and what the page has done with it
// since (saved, dirty, the texts of saves in flight, the last failure, the
// pending autosave). The views give each record its elements and editor; nothing here
// touches the page's elements.
import { detectKind, parseCard } from '../card-format.js';

export const LISTS = ['today', 'someday'];

const registry = new Map();

export const allCards = () => [...registry.values()];
export const cardById = (id) => registry.get(id) ?? null;
export const isRegistered = (card) => registry.get(card.id) === card;

export function register(card) {
  registry.set(card.id, card);
}

export function unregister(card) {
  if (!isRegistered(card)) return false;
  registry.delete(card.id);
  return true;
}

export function newCardId() {
  if (crypto.randomUUID) return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = [...bytes].map((byte) => byte.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

// A record for a stored card, not registered yet. `title` is the title text
// until the view replaces it by the title element; `pendingBody` holds the
// body's Markdown while the card has no editor (`liveEditor`), and
// `bodyDoc` the document read from it: null until read, undefined when it
// could not be read.
// `savedText`: the card's text as the host last had it, from the card list or
// from the page's own latest save; null before a new card's first save.
// `outside`: another program's version of the card (its stored card, with
// `listedAfter`, the save count when the listing that brought it was asked
// for) that the card's next save replaces; kept as a card of its own then.
// `lastSave`: the save count when the card's latest save went out.
// `moving`: how many of the card's moves (the last one to `list`) the host
// has not answered yet.
export function cardRecord(stored, { saved = true, kind } = {}) {
  const { meta, front, title, body } = parseCard(stored.content ?? '');
  return {
    id: stored.id,
    kind: kind ?? detectKind(body),
    meta,
    front,
    list: stored.list === 'someday' ? 'someday' : 'today',
    title,
    saved,
    savedText: saved ? (stored.content ?? '') : null,
    outside: null,
    lastSave: 0,
    moving: 0,
    dirty: false,
    dirtySince: null,
    sending: [],
    saveError: null,
    timer: null,
    pendingBody: body,
    bodyDoc: null,
    liveEditor: null,
  };
}
