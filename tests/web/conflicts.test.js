// A card that is another version of a card, after a sync conflict: its note
// under the head, the way to the card it conflicts with, and the note going
// once the user dismisses it or edits the card, from the page and the file.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { parseCard, serializeFrontMatter } from '../../web/card-format.js';
import { conflictOf, forgetConflict, markAsOtherVersion } from '../../web/cards/conflicts.js';
import { openPage, startBrowser } from './support/page.js';
import { card, editorOf, titleOf } from './support/helpers.js';
import { handlers, waitForSave } from './support/host-events.js';

after(async () => (await startBrowser()).close());

test('the mark in the front matter: read, written, forgotten', () => {
  const copy = parseCard('# G\n\nbread');
  markAsOtherVersion(copy, 'groceries', Date.UTC(2024, 11, 17, 12, 6, 5, 432));
  assert.equal(serializeFrontMatter(copy), '---\nconflict-of: groceries\nconflict-at: 2024-12-17T12:06:05Z\n---\n');
  assert.deepEqual(conflictOf(copy), { of: 'groceries', at: new Date('2024-12-17T12:06:05Z') });
  assert.equal(conflictOf(parseCard('---\nconflict-of: g\nconflict-at: soon\n---\n#')).at, null);
  assert.equal(conflictOf(parseCard('---\nconflict-at: 2024-12-17T12:06:05Z\n---\n#')), null);
  assert.equal(forgetConflict(copy), true);
  assert.equal(serializeFrontMatter(copy), '');
  assert.equal(forgetConflict(copy), false);
});

const marked = (of, body) => `---\nconflict-of: ${of}\nconflict-at: 2024-12-17T12:06:05Z\n---\n# Groceries\n\n${body}`;
const NOTES = [
  { id: 'copy', list: 'today', content: marked('groceries', 'bread'), updated: 1 },
  { id: 'edited', list: 'today', content: marked('groceries', 'butter'), updated: 1 },
  { id: 'groceries', list: 'today', content: '# Groceries\n\nmilk', updated: 1 },
  { id: 'orphan', list: 'today', content: marked('gone', 'eggs'), updated: 1 },
  { id: 'moved', list: 'today', content: marked('later', 'tea'), updated: 1 },
  { id: 'later', list: 'someday', content: '# Later\n\ntea and cake', updated: 1 },
];

const noteOf = (page, id) => page.textContent(`${card(id)} .conflict-note .conflict-text`).catch(() => null);

test('the note names the card it conflicts with and when, leads to it, and goes when dismissed or edited', async () => {
  const page = await openPage({ host: handlers(), notes: NOTES });
  try {
    // Midday in UTC: the 17th in every time zone the tests run in.
    const when = /, from a sync conflict on 17 Dec 2024 \d\d:06$/;
    assert.match(await noteOf(page, 'copy'), /^Other version of "Groceries"/);
    assert.match(await noteOf(page, 'copy'), when);
    assert.match(await noteOf(page, 'moved'), /^Other version of "Later"/);
    assert.equal(await noteOf(page, 'groceries'), null);
    // The card it conflicts with is not on the board: its own title, no way there.
    assert.match(await noteOf(page, 'orphan'), /^Other version of "Groceries"/);
    assert.equal(await page.$(`${card('orphan')} .conflict-link`), null);

    // The title leads to the card, in the other list too.
    await page.click(`${card('copy')} .conflict-link`);
    await page.waitForFunction((selector) => document.activeElement === document.querySelector(selector), titleOf('groceries'));
    await page.click(`${card('moved')} .conflict-link`);
    await page.waitForFunction((selector) => document.activeElement === document.querySelector(selector), titleOf('later'));
    assert.equal(await page.getAttribute('.tab.active', 'data-list'), 'someday');
    await page.click('.tab[data-list="today"]');

    // Dismissed: the note goes, and the card is saved without it.
    await page.click(`${card('copy')} .conflict-dismiss`);
    assert.equal(await page.$(`${card('copy')} .conflict-note`), null);
    await waitForSave(page, 'copy', { includes: ['# Groceries\n\nbread'], excludes: ['conflict-'] });

    // Edited: the same.
    await page.click(`${editorOf('edited')} p`);
    await page.keyboard.press('End');
    await page.keyboard.type(' too');
    assert.equal(await page.$(`${card('edited')} .conflict-note`), null);
    await waitForSave(page, 'edited', { includes: ['butter too'], excludes: ['conflict-'] });
  } finally {
    await page.closeAll();
  }
});
