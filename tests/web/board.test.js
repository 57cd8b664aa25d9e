// The board in a plain browser: the page keeps its cards in localStorage.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, startBrowser } from './support/page.js';
import { card, editorOf, paste, storedNotes, titleOf, waitForStored } from './support/helpers.js';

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

const stored = (id, content, list = 'today') => ({ id, list, content, updated: 1 });
const shownCards = (page) =>
  page.$$eval('#cards article.card', (all) =>
    all.filter((node) => !node.hidden && !node.parentElement.hidden).map((node) => node.dataset.id));

test('search covers both lists and hides a list without matches', async () => {
  const notes = [
    stored('t1', '# Shopping\n\nMilk and BREAD'),
    stored('t2', '# Work\n\n- [ ] call Bob'),
    stored('s1', '# Someday\n\nbake bread', 'someday'),
  ];
  const page = await openPage({ notes });
  try {
    await page.keyboard.press('Control+k');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'search');
    assert.deepEqual(await shownCards(page), ['t1', 't2', 's1']);
    assert.equal(await page.isVisible('#empty'), false);
    assert.equal(await page.isVisible('#tabs'), false);
    assert.equal(await page.getAttribute('#search-btn', 'title'), 'Close search (Esc)');
    assert.equal(await page.getAttribute('#search-btn', 'aria-label'), 'Close search');
    assert.equal(await page.isDisabled('#add-note'), true);
    assert.equal(await page.getAttribute('#add-note', 'title'), null);
    await page.keyboard.type('bReAd');
    assert.deepEqual(await shownCards(page), ['t1', 's1']);
    await page.fill('#search', 'bob');
    assert.deepEqual(await shownCards(page), ['t2']);
    assert.equal(await page.isHidden('#list-someday'), true);
    await page.fill('#search', 'nothing like this');
    assert.deepEqual(await shownCards(page), []);
    assert.equal(await page.textContent('#empty'), 'No matches');
    // New cards wait until search is closed.
    await page.keyboard.press('Control+n');
    assert.equal(await page.locator('article.card').count(), 3);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'search-btn');
    assert.deepEqual(await shownCards(page), ['t1', 't2']);
    assert.equal(await page.getAttribute('#add-note', 'title'), 'New note (Ctrl+N)');
    assert.equal(await page.getAttribute('#search-btn', 'title'), 'Search (Ctrl+K)');
  } finally {
    await page.closeAll();
  }
});

test('lists switch by keys and tabs, and the shown list is remembered', async () => {
  const notes = [stored('t1', '# T'), stored('s1', '# S', 'someday')];
  const page = await openPage({ notes });
  try {
    assert.equal(await page.getAttribute('.tab[data-list="today"]', 'title'), 'Today (Ctrl+1)');
    assert.deepEqual(await shownCards(page), ['t1']);
    await page.keyboard.press('Control+2');
    assert.deepEqual(await shownCards(page), ['s1']);
    assert.equal(await page.getAttribute('.tab[data-list="someday"]', 'class'), 'tab active');
    await page.reload();
    await page.waitForSelector('body[data-board="ready"]');
    assert.deepEqual(await shownCards(page), ['s1']);
    await page.focus(titleOf('s1'));
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Control+n');
    const id = await page.$eval('#list-someday article.card', (node) => node.dataset.id);
    assert.notEqual(id, 's1');
    assert.equal((await storedNotes(page)).find((note) => note.id === id).list, 'someday');
    await page.$eval('.tab[data-list="today"]', (tab) => tab.click());
    assert.deepEqual(await shownCards(page), ['t1']);
  } finally {
    await page.closeAll();
  }
});

test('holding the new-note keys creates one card', async () => {
  const page = await openPage();
  try {
    await page.keyboard.down('Control');
    for (let i = 0; i < 4; i++) await page.keyboard.down('n');
    await page.keyboard.up('n');
    await page.keyboard.up('Control');
    assert.equal(await page.locator('article.card').count(), 1);
    assert.equal((await storedNotes(page)).length, 1);
  } finally {
    await page.closeAll();
  }
});

test('Backspace deletes an empty card and keeps one with text', async () => {
  const notes = [stored('a', '# A\n\nabove'), stored('b', '#\n\nbody only')];
  const page = await openPage({ notes });
  try {
    await page.focus(titleOf('b'));
    await page.keyboard.press('Backspace');
    assert.equal(await page.locator(card('b')).count(), 1);

    await page.keyboard.press('Control+n');
    const id = await page.getAttribute('article.card', 'data-id');
    await waitForStored(page, id, '#');
    await page.keyboard.press('Backspace');
    await waitForStored(page, id, null);
    assert.equal(await page.locator(card(id)).count(), 0);
    // The next card takes the focus when there is none before.
    assert.equal(await page.evaluate(() => document.activeElement.closest('article')?.dataset.id), 'a');

    // An empty body reached from its title is deleted by Backspace too.
    await page.keyboard.press('Control+l');
    const list = await page.getAttribute('article.card', 'data-id');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Backspace');
    await waitForStored(page, list, null);

    await page.evaluate(() => localStorage.setItem('notes', '[]'));
    await page.reload();
    await page.waitForSelector('body[data-board="ready"]');
    await page.keyboard.press('Control+n');
    await page.keyboard.press('Backspace');
    await page.waitForFunction(() => !document.querySelector('article.card'));
    assert.equal(await page.textContent('#empty'), 'Nothing for today yet.');
    assert.equal(await page.evaluate(() => document.activeElement.closest('article')), null);
  } finally {
    await page.closeAll();
  }
});

test('a title stays one line when text with line breaks is pasted', async () => {
  const page = await openPage({ notes: [stored('a', '# A')] });
  try {
    await page.focus(titleOf('a'));
    await page.keyboard.press('End');
    await page.evaluate(() => document.execCommand('insertText', false, ' one\n\ntwo'));
    await waitForStored(page, 'a', '# A one two');
    assert.equal(await page.$eval(titleOf('a'), (title) => title.innerHTML), 'A one two');
  } finally {
    await page.closeAll();
  }
});
