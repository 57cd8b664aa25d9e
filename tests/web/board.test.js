// The board in a plain browser: the page keeps its cards in localStorage.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, startBrowser } from './support/page.js';
import { card, editorOf, storedNotes, titleOf, waitForStored } from './support/helpers.js';

after(async () => (await startBrowser()).close());

test('an empty board offers a new note that is stored at once and survives a reload', async () => {
  const page = await openPage();
  try {
    assert.equal(await page.textContent('#empty'), 'Nothing for today yet.');
    assert.equal(await page.isVisible('#empty'), true);
    await page.keyboard.press('Control+n');
    const id = await page.getAttribute('article.card', 'data-id');
    assert.match(id, /^[0-9a-f-]{36}$/);
    assert.deepEqual(
      (await storedNotes(page)).map(({ id: stored, list, content }) => ({ id: stored, list, content })),
      [{ id, list: 'today', content: '#' }],
    );
    assert.equal(await page.isVisible('#empty'), false);
    assert.equal(await page.evaluate(() => document.activeElement.className), 'card-title');
    await page.keyboard.type('Groceries');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.type('Milk');
    await waitForStored(page, id, '# Groceries\n\nMilk');
    await page.reload();
    await page.waitForSelector('body[data-board="ready"]');
    assert.equal(await page.textContent(titleOf(id)), 'Groceries');
    assert.equal(await page.textContent(editorOf(id)), 'Milk');
    assert.deepEqual(page.errors, []);
  } finally {
    await page.closeAll();
  }
});

test('a new task list is stored as one empty task', async () => {
  const page = await openPage();
  try {
    await page.click('#add-tasks');
    const id = await page.getAttribute('article.card', 'data-id');
    assert.equal(await page.getAttribute(card(id), 'class'), 'card note tasks');
    await waitForStored(page, id, '#\n\n- [ ]');
  } finally {
    await page.closeAll();
  }
});
