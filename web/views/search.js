// Search: the query typed into the bar's search field and which cards match
// it. The board decides what the open search shows.
import { bodyText } from '../editor/static-body.js';
import { dom } from './page.js';
import { bodyDocOf } from './card-body.js';

let query = '';

export const isSearchOpen = () => !dom.search.hidden;
export const searchQuery = () => query.trim().toLowerCase();

// Shows or hides the field in place of the tabs; a closed search forgets its query.
export function showSearchField(open) {
  dom.search.hidden = !open;
  dom.tabs.hidden = open;
  if (open) return;
  query = '';
  dom.search.value = '';
}

// The query follows the field; `changed` redraws what depends on it.
export function followSearchField(changed) {
  dom.search.addEventListener('input', () => {
    query = dom.search.value;
    changed();
  });
}

// Plain lower-case substring search over the title and the body's text.
export function cardMatches(card, lowerQuery) {
  let body;
  if (card.liveEditor) body = card.liveEditor.getText();
  else {
    const doc = bodyDocOf(card);
    body = doc ? bodyText(doc) : card.pendingBody;
  }
  return `${card.title.textContent} ${body}`.toLowerCase().includes(lowerQuery);
}
