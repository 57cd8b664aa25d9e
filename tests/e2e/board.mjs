// The board of a running program as a test reads and works it through
// WebDriver: the cards it shows, and the caret put where a user would type.
import { waitFor } from './desktop.mjs';

// The cards the board shows: id, list, title and body text, the words of
// both (`text`: the title and each text of the body, apart), the
// failed-save mark under the head and the note of a conflict (each null
// when there is none).
export const board = (driver) =>
  driver.executeScript(`return [...document.querySelectorAll('#cards article.card')].map((node) => {
    const title = node.querySelector('.card-title');
    const body = node.querySelector('.note-body');
    const texts = [title.textContent];
    for (const walk = document.createTreeWalker(body, NodeFilter.SHOW_TEXT); walk.nextNode(); ) texts.push(walk.currentNode.data);
    return {
      id: node.dataset.id,
      list: node.closest('.list')?.dataset.list ?? null,
      title: title.textContent,
      body: body.textContent,
      text: texts.join(' '),
      mark: node.querySelector('.save-error')?.textContent ?? null,
      note: node.querySelector('.conflict-note')?.title ?? null,
    };
  })`);

// Brings every card near the view once, list by list, as the user scrolling
// through both lists would, so that each is drawn: until then a card shows
// its title only, and its body's words are nowhere on the page.
export async function drawEveryCard(driver) {
  // Brings the card into sight, in whichever list it stands by now (a sync
  // may move it meanwhile); answers whether it is drawn or gone.
  const bringIntoSight = (id) => driver.executeScript(
    `const card = document.querySelector('article[data-id="' + arguments[0] + '"]');
     if (!card) return true;
     if (!card.classList.contains('undrawn')) return true;
     const list = card.closest('.list');
     if (list.hidden) document.querySelector('.tab[data-list="' + list.dataset.list + '"]').click();
     card.scrollIntoView({ block: 'center' });
     return false;`, id);
  for (;;) {
    const id = await driver.executeScript(`return document.querySelector('#cards article.card.undrawn')?.dataset.id ?? null;`);
    if (!id) return;
    await waitFor(() => bringIntoSight(id), { message: `${id} drawn` });
  }
}

export const cardOnBoard = async (driver, id) => (await board(driver)).find((card) => card.id === id);

// Types into a card's title the way a keyboard does, caret at the end.
export const typeInTitle = (driver, id, text) =>
  driver.executeScript(
    `const [id, text] = arguments;
     const title = document.querySelector('article[data-id="' + id + '"] .card-title');
     title.focus();
     getSelection().selectAllChildren(title);
     getSelection().collapseToEnd();
     document.execCommand('insertText', false, text);`,
    id,
    text,
  );

export const leaveCards = (driver) => driver.executeScript('document.activeElement?.blur()');

// Puts the caret at the end of a card's title ('title') or body ('body'),
// the card shown (its list's tab chosen, as the user would) and in sight,
// so that real keys typed next land there. Answers where the caret went: a
// body without an editor yet leaves it in the title.
export async function caretAtEnd(driver, id, where) {
  const placed = await waitFor(() => driver.executeScript(
    `const [id, where] = arguments;
     const card = document.querySelector('article[data-id="' + id + '"]');
     if (!card) return 'gone';
     const list = card.closest('.list');
     if (list.hidden) document.querySelector('.tab[data-list="' + list.dataset.list + '"]').click();
     card.scrollIntoView({ block: 'center' });
     // A card is drawn once it comes near the view; until then its title
     // and body are not laid out and take no caret.
     if (card.classList.contains('undrawn')) return false;
     // A body without its editor yet shows its text as is, and takes no keys.
     const body = where === 'body' && card.querySelector('.note-body .ProseMirror');
     if (body && body.contentEditable !== 'true') return false;
     const editor = body;
     const target = editor || card.querySelector('.card-title');
     target.focus();
     const range = document.createRange();
     range.selectNodeContents(target);
     range.collapse(false);
     getSelection().removeAllRanges();
     getSelection().addRange(range);
     return editor ? 'body' : 'title';`,
    id,
    where,
  ), { message: `the caret in ${id}` });
  return placed === 'gone' ? null : placed;
}
