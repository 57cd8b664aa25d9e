// Cards far from the view show their body without an editor; the editor is
// built when the card comes near, is pressed, is entered by keys or is
// found by search, and released after the card has been away for a while.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { DEFAULT_HANDLERS, openPage, startBrowser } from './support/page.js';
import { callsOf, card, titleOf } from './support/helpers.js';

after(async () => (await startBrowser()).close());

const stored = (id, content) => ({ id, list: 'today', content, updated: 1 });
const filler = (count) => Array.from({ length: count }, (_, i) => stored(`f${i}`, `# Filler ${i}\n\nline one\n\nline two`));

// Bodies that exercise what the static drawing must match: marks, links,
// headings, nested lists, tasks with an empty one, code, a raw table, an
// empty note and an empty task list.
const BODIES = {
  marks: '# Marks\n\nSome **bold**, *italic*, `code` and a [link](https://example.com).\n\n## Heading\n\n- one\n  - nested\n- two\n\n1. first\n2. second\n\n> quoted',
  tasks: '# Tasks\n\n- [ ] open one\n- [ ]\n- [x] done **bold**\n- [ ] last',
  code: '# Code\n\n```\nlet a = 1;\n\nlet b = 2;\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |',
  blank: '# Blank\n',
  noTasks: '# Empty list\n\n- [ ]',
  mixed: '# Mixed\n\ntext first\n\n- [ ] task in a note\n- [x] done in a note',
};

// What a body shows, independent of how it was drawn.
const bodyLook = (page, id) =>
  page.$eval(`${card(id)} .note-body`, (body) => {
    const root = body.querySelector('.ProseMirror');
    return {
      live: root.isContentEditable,
      height: Math.round(body.getBoundingClientRect().height),
      blocks: [...root.querySelectorAll('p, h1, h2, h3, pre, blockquote, hr, table')].map(
        (node) => `${node.tagName}:${node.textContent}:${node.getAttribute('data-placeholder') ?? ''}`,
      ),
      rows: [...root.querySelectorAll('li')].map((li) => `${li.dataset.checked ?? 'li'}:${li.querySelector('input')?.checked ?? ''}`),
    };
  });

const isLive = (id) => `${card(id)} .ProseMirror[contenteditable="true"]`;

// Scrolls the board so the card's top sits this far below the view's bottom.
const placeBelowView = (page, id, distance) =>
  page.$eval(card(id), (node, below) => {
    const app = node.closest('#app');
    app.scrollTop += node.getBoundingClientRect().top - app.getBoundingClientRect().bottom - below;
  }, distance);

test('a card far from the view looks the same without its editor and gets one as it comes near', async () => {
  const far = Object.entries(BODIES).map(([id, body]) => stored(id, body));
  const page = await openPage({ host: DEFAULT_HANDLERS, notes: [...filler(40), ...far, ...filler(120).slice(80)] });
  const drawn = (id) => `${card(id)} .note-static:not(.pending-body)`;
  try {
    // A card in sight is drawn for the first frame and gets its editor after.
    await page.waitForSelector(isLive('f0'));
    assert.ok(await page.$(`${card('f119')}.undrawn`), 'a card far beyond the view is not drawn yet');
    assert.deepEqual(
      await page.$eval(card('f119'), (node) => [node.offsetHeight >= 120, node.querySelector('.card-title').getClientRects().length]),
      [true, 0],
      'nor is anything inside it laid out; it keeps a place of its own',
    );
    // Below the near margin but within the drawing one, all of them.
    await placeBelowView(page, 'marks', 1500);
    const before = {};
    for (const id of Object.keys(BODIES)) {
      await page.waitForSelector(drawn(id));
      before[id] = await bodyLook(page, id);
      assert.equal(before[id].live, false, `${id} is drawn without an editor`);
    }
    for (const id of Object.keys(BODIES)) {
      await page.$eval(card(id), (node) => node.scrollIntoView());
      await page.waitForSelector(isLive(id));
      assert.deepEqual(await bodyLook(page, id), { ...before[id], live: true }, id);
    }
    assert.deepEqual(page.errors, []);
  } finally {
    await page.closeAll();
  }
});

test('a press on a body without an editor puts the caret where it was pressed', async () => {
  const page = await openPage({
    host: DEFAULT_HANDLERS,
    notes: [...filler(40), stored('far', '# Far\n\nalpha beta\n\ngamma')],
  });
  try {
    // Drawn but not built, then scrolled to and pressed in one go, before
    // the near-view watch can build the editor.
    await placeBelowView(page, 'far', 1500);
    await page.waitForSelector(`${card('far')} .note-static:not(.pending-body)`);
    const pressed = await page.$eval(card('far'), (node) => {
      node.scrollIntoView();
      const text = document.createTreeWalker(node.querySelector('.note-static'), NodeFilter.SHOW_TEXT).nextNode();
      const range = document.createRange();
      range.setStart(text, 5);
      range.setEnd(text, 6);
      const { left, top, height } = range.getBoundingClientRect();
      const at = { clientX: left, clientY: top + height / 2, bubbles: true, cancelable: true, button: 0 };
      const target = document.elementFromPoint(at.clientX, at.clientY);
      target.dispatchEvent(new MouseEvent('mousedown', at));
      target.dispatchEvent(new MouseEvent('mouseup', at));
      return node.querySelector('.ProseMirror').isContentEditable;
    });
    assert.equal(pressed, true);
    await page.keyboard.type('X');
    await page.waitForFunction(() => window.__calls.some((call) => call.command === 'save_note'));
    assert.equal((await callsOf(page, 'save_note')).at(-1).args.content, '# Far\n\nalphaX beta\n\ngamma');
  } finally {
    await page.closeAll();
  }
});

test('keys move into and out of cards without an editor', async () => {
  const notes = [...filler(40), stored('a', '# A\n\nend of a'), stored('b', '# B\n\n- [ ] first of b')];
  const page = await openPage({ host: DEFAULT_HANDLERS, notes });
  try {
    // Drawn, but beyond the margin where editors are built.
    await placeBelowView(page, 'b', 1500);
    await page.waitForSelector(`${card('b')} .note-static:not(.pending-body)`);
    assert.equal(await page.$(isLive('b')), null);
    await page.focus(titleOf('b'));
    await page.keyboard.press('ArrowDown');
    await page.keyboard.type('B: ');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.type(' A.');
    await page.waitForFunction(() => new Set(window.__calls.filter((c) => c.command === 'save_note').map((c) => c.args.id)).size === 2);
    const saved = Object.fromEntries((await callsOf(page, 'save_note')).map(({ args }) => [args.id, args.content]));
    assert.deepEqual(saved, { a: '# A\n\nend of a A.', b: '# B\n\n- [ ] B: first of b' });
  } finally {
    await page.closeAll();
  }
});

test('search matches the text a body shows, not its Markdown, and a found card gets its editor', async () => {
  const notes = [...filler(40), stored('far', '# Far\n\nA **strong** word and [a name](https://hidden.example).')];
  const page = await openPage({ host: DEFAULT_HANDLERS, notes });
  const shown = () =>
    page.$$eval('#cards article.card', (all) => all.filter((node) => !node.hidden && !node.parentElement.hidden).map((node) => node.dataset.id));
  try {
    await page.keyboard.press('Control+k');
    for (const [query, found] of [['strong word', ['far']], ['**strong', []], ['hidden.example', []], ['a name', ['far']]]) {
      await page.fill('#search', query);
      assert.deepEqual(await shown(), found, query);
    }
    await page.waitForSelector(isLive('far'));
  } finally {
    await page.closeAll();
  }
});

// What brings the user into the board; until then no card gets an editor.
const ARRIVALS = [
  ['the pointer moves over it', (page) => page.mouse.move(200, 300)],
  ['a key', (page) => page.keyboard.press('Shift')],
  ['the wheel', async (page) => {
    await page.mouse.wheel(0, 40);
  }],
];

test('cards in sight get their editors once the user is in the board, not before', async () => {
  for (const [way, arrive] of ARRIVALS) {
    const page = await openPage({ host: DEFAULT_HANDLERS, notes: filler(60), arrive: false });
    try {
      await page.waitForSelector(`${card('f0')} .note-static`);
      // Several frames and tasks later there is still none.
      await page.evaluate(() => new Promise((resolve) => {
        let frames = 10;
        const next = () => (--frames ? requestAnimationFrame(next) : setTimeout(resolve, 50));
        requestAnimationFrame(next);
      }));
      assert.equal(await page.$('.ProseMirror[contenteditable="true"]'), null, `${way}: no editor before`);
      const drawnBelow = () => page.$$eval('article.card:not(.undrawn)', (all) =>
        all.filter((node) => node.getBoundingClientRect().top >= innerHeight).length);
      assert.equal(await drawnBelow(), 0, `${way}: nothing drawn beyond the view before`);
      await arrive(page);
      await page.waitForSelector(isLive('f0'));
      // Only the cards in sight, until the board scrolls.
      const live = await page.$$eval('.ProseMirror[contenteditable="true"]', (all) =>
        all.map((node) => node.closest('article').getBoundingClientRect().top < innerHeight));
      assert.ok(live.every(Boolean), `${way}: only cards in sight`);
      await page.waitForFunction(() => [...document.querySelectorAll('article.card:not(.undrawn)')]
        .some((node) => node.getBoundingClientRect().top >= innerHeight));
      assert.deepEqual(page.errors, [], way);
    } finally {
      await page.closeAll();
    }
  }
});

// Ways a card comes into sight without the board scrolling; each must draw
// it and build its editor all the same.
const BROUGHT_INTO_SIGHT = [
  ['the list is switched', (page) => page.click('.tab[data-list="someday"]')],
  ['a search finds it', async (page) => {
    await page.keyboard.press('Control+k');
    await page.fill('#search', 'brought');
  }],
  ['the cards above it are deleted outside', (page) => page.evaluate(() => {
    window.__notes = window.__notes.slice(-1);
    window.__driftpocket.dispatch('notes-changed', null);
  })],
];

test('a card is drawn and gets its editor however it comes into sight', async () => {
  for (const [way, bringIntoSight] of BROUGHT_INTO_SIGHT) {
    const far = way.includes('list') ? { ...stored('far', '# Far'), list: 'someday' } : stored('far', '# Far\n\nbrought here');
    const page = await openPage({ host: DEFAULT_HANDLERS, notes: [...filler(60), far] });
    try {
      await page.waitForSelector(isLive('f0'));
      assert.ok(await page.$(`${card('far')}.undrawn`), `${way}: not drawn before`);
      await bringIntoSight(page);
      await page.waitForSelector(isLive('far'));
      assert.ok(await page.$eval(card('far'), (node) => node.getBoundingClientRect().top < innerHeight), way);
      assert.deepEqual(page.errors, [], way);
    } finally {
      await page.closeAll();
    }
  }
});

// Runs the page's faked clock on until the selector matches.
async function runUntil(page, selector, step = 30000) {
  for (let tries = 0; tries < 20; tries++) {
    if (await page.$(selector)) return true;
    await page.clock.runFor(step);
  }
  return Boolean(await page.$(selector));
}

test('an editor away from the view for a while is released, keeping its edits; a focused one stays', async () => {
  const notes = [stored('edited', '# Edited\n\nfirst'), stored('focused', '# Focused\n\n- [ ] a task'), ...filler(40)];
  const page = await openPage({ host: DEFAULT_HANDLERS, notes });
  try {
    await page.clock.install();
    await page.click(`${card('edited')} .ProseMirror p`);
    await page.keyboard.press('End');
    await page.keyboard.type(' second');
    await page.click(`${card('focused')} .ProseMirror p`);
    await page.clock.runFor(1000);
    await page.$eval('#app', (app) => app.scrollTo(0, app.scrollHeight));
    assert.ok(await runUntil(page, `${card('edited')} .note-static`), 'the edited card is released');
    assert.equal(await page.textContent(`${card('edited')} .note-static`), 'first second');
    await page.clock.runFor(60000);
    assert.ok(await page.$(isLive('focused')), 'the focused card keeps its editor');
    assert.equal(await page.$(isLive('f20')), null, 'cards passed by in no time keep no editor');

    await page.$eval('#app', (app) => app.scrollTo(0, 0));
    await page.waitForSelector(isLive('edited'));
    await page.click(`${card('edited')} .ProseMirror p`);
    await page.keyboard.press('End');
    await page.keyboard.type('!');
    await page.clock.runFor(1000);
    const saved = (await callsOf(page, 'save_note')).filter(({ args }) => args.id === 'edited');
    assert.deepEqual(saved.map(({ args }) => args.content), ['# Edited\n\nfirst second', '# Edited\n\nfirst second!']);
    assert.deepEqual(page.errors, []);
  } finally {
    await page.closeAll();
  }
});
