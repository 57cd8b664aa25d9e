// The note under the head of a card that is another version of a card:
// "Other version of "Groceries", from a sync conflict on 17 Dec 13:06", the
// title leading to that card while it is on the board, and a way to dismiss
// the note. What a click on them does is the behaviours' (interactions).
import { allCards, cardById } from '../cards/records.js';
import { conflictOf, forgetConflict } from '../cards/conflicts.js';

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

// "17 Dec 13:06" in local time, with the year when it is not this one.
export function conflictTime(date, now = new Date()) {
  const year = date.getFullYear() === now.getFullYear() ? '' : ` ${date.getFullYear()}`;
  const time = `${String(date.getHours()).padStart(2, '0')}:${String(date.getMinutes()).padStart(2, '0')}`;
  return `${date.getDate()} ${MONTHS[date.getMonth()]}${year} ${time}`;
}

function button(className, text) {
  const node = document.createElement('button');
  node.type = 'button';
  node.className = className;
  node.textContent = text;
  return node;
}

const titleText = (title) => (typeof title === 'string' ? title : title.textContent).trim();

// Shows, updates or removes the card's note as its front matter says.
export function showConflictNote(card) {
  let note = card.el.querySelector(':scope > .conflict-note');
  const conflict = conflictOf(card);
  if (!conflict) {
    note?.remove();
    return;
  }
  if (!note) {
    note = document.createElement('p');
    note.className = 'conflict-note';
    note.setAttribute('role', 'note');
    note.setAttribute('aria-label', 'Sync conflict');
    card.el.querySelector('.card-head').after(note);
  }
  const other = cardById(conflict.of);
  const linked = Boolean(other) && other !== card;
  const title = titleText(linked ? other.title : card.title);
  const named = title ? `"${title}"` : 'an untitled card';
  const when = conflict.at ? ` on ${conflictTime(conflict.at)}` : '';
  const says = `Other version of ${named}, from a sync conflict${when}`;
  // Refreshed with the board: only a note that changed is drawn again.
  if (note.title === says && Boolean(note.querySelector('.conflict-link')) === linked) return;
  const text = document.createElement('span');
  text.className = 'conflict-text';
  let link = named;
  if (linked) {
    link = button('conflict-link', named);
    link.title = `Show ${named}`;
  }
  text.append('Other version of ', link, `, from a sync conflict${when}`);
  // Named beyond its one word, for a screen reader's list of buttons.
  const dismiss = button('conflict-dismiss', 'Dismiss');
  dismiss.setAttribute('aria-label', 'Dismiss the conflict note');
  note.replaceChildren(text, dismiss);
  note.title = says;
}

// The cards' notes again, for titles that changed or cards that came or went.
export function refreshConflictNotes() {
  for (const card of allCards()) if (conflictOf(card)) showConflictNote(card);
}

// The user changed the card's text or dismissed its note: the note goes, and
// the card's next save writes its front matter without it.
export function settleConflict(card) {
  if (forgetConflict(card)) showConflictNote(card);
}
