// The page as assistive technology reads it: axe-core's rules over the board
// in both colour schemes (an empty board, a full one, search, the settings
// view, an open colour menu), and the names, roles and states that the rules
// cannot judge by themselves.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { DEFAULT_HANDLERS, openPage, startBrowser } from './support/page.js';
import { callsOf, card, editorOf, titleOf } from './support/helpers.js';
import { dispatch } from './support/host-events.js';

after(async () => (await startBrowser()).close());

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const FULL_BOARD = [
  { id: 'mint', list: 'today', updated: 1, content: '---\ncolor: mint\n---\n# Groceries\n\n- [ ] Milk\n- [x] Bread\n- [ ] ' },
  { id: 'rose', list: 'today', updated: 1, content: '---\ncolor: rose\n---\n# Call back\n\nAsk about the [invoice](https://example.com) before *Friday*.' },
  { id: 'plain', list: 'today', updated: 1, content: '# Plain note\n\nSome `code` here.\n\n## Heading\n\n- one\n- two\n\n> quoted\n\n- [ ] a task in a note' },
  { id: 'folded', list: 'today', updated: 1, content: '---\ncolor: indigo\ncollapsed: true\n---\n# Folded' },
  { id: 'untitled', list: 'today', updated: 1, content: '' },
  { id: 'conflict', list: 'today', updated: 1, content: '---\nconflict-of: mint\nconflict-at: 2024-12-17T12:06:05Z\n---\n# Groceries\n\n- [ ] Milk\n- [x] Eggs' },
  ...Array.from({ length: 40 }, (_, n) => ({
    id: `far${n}`, list: 'today', updated: 1, content: `# Far ${n}\n\n- [ ] task ${n}\n- [x] done ${n}`,
  })),
  { id: 'later', list: 'someday', updated: 1, content: '# Later\n\nSomeday text' },
  // Too large to edit in place: a notice with its buttons over a preview.
  { id: 'huge', list: 'today', updated: 1, content: `# Huge log\n\n${'a line of a pasted log\n'.repeat(7000)}` },
];

// Runs axe-core over the whole page and answers its violations, each as
// "rule (impact): the first targets".
async function violations(page) {
  if (!(await page.evaluate(() => Boolean(window.axe)))) await page.evaluate(axeSource);
  const found = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    const shown = (nodes) => nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ') + (nodes.length > 3 ? ` and ${nodes.length - 3} more` : '');
    return result.violations.map((v) => `${v.id} (${v.impact}): ${shown(v.nodes)}`);
  });
  return found;
}

const quiet = (page) => page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));

// Scenes of one board, in order: each starts where the one before left it.
const BOARD_SCENES = [
  ['a full board', async () => {}],
  ['a focused card with its editor', async (page) => page.click(editorOf('mint'))],
  ['an open colour menu', async (page) => {
    await page.focus(`${card('rose')} .color-dot`);
    await page.keyboard.press('Enter');
    await page.waitForSelector(`${card('rose')} .palette:not([hidden])`);
  }],
  ['search open', async (page) => {
    await page.keyboard.press('Escape');
    await page.keyboard.press('Control+k');
    await page.keyboard.type('o');
  }],
  ['search with no match', async (page) => {
    await page.keyboard.type('zzz');
    await page.waitForSelector('#empty:not([hidden])');
  }],
  ['the settings view', async (page) => {
    await page.keyboard.press('Escape');
    await page.keyboard.press('Control+,');
    await page.waitForSelector('#settings:not([hidden])');
  }],
];

for (const scheme of ['light', 'dark']) {
  test(`axe finds nothing wrong with an empty board (${scheme})`, async () => {
    const page = await openPage({ notes: [] });
    try {
      await page.emulateMedia({ colorScheme: scheme });
      await quiet(page);
      assert.deepEqual(await violations(page), []);
    } finally {
      await page.closeAll();
    }
  });

  test(`axe finds nothing wrong with a full board, search and settings (${scheme})`, async (t) => {
    const page = await openPage({ notes: FULL_BOARD });
    try {
      await page.emulateMedia({ colorScheme: scheme });
      for (const [name, act] of BOARD_SCENES) {
        await t.test(name, async () => {
          await act(page);
          await quiet(page);
          assert.deepEqual(await violations(page), []);
        });
      }
      assert.deepEqual(page.errors, []);
    } finally {
      await page.closeAll();
    }
  });
}

// The panel's notices: the notes folder that cannot be read, with a card
// written meanwhile and marked as not saved.
for (const scheme of ['light', 'dark']) {
  test(`axe finds nothing wrong with the notes folder's notice and a card not saved (${scheme})`, async () => {
    const host = DEFAULT_HANDLERS
      .replace('list_notes: () => window.__notes ?? [],', "list_notes: () => { throw new Error('Permission denied'); },")
      .replace('save_note: () => 1,', "save_note: () => { throw new Error('Permission denied'); },");
    const page = await openPage({ host });
    try {
      await page.emulateMedia({ colorScheme: scheme });
      await page.waitForSelector('.folder-problem');
      await page.click('#add-note');
      await page.keyboard.type('Kept here');
      await page.waitForSelector('.save-error');
      await quiet(page);
      assert.deepEqual(await violations(page), []);
    } finally {
      await page.closeAll();
    }
  });
}

// What the rules cannot see: names and states that follow the page as it changes.
test('names and states follow the page: the card, the view, the search, a failed save', async () => {
  const host = DEFAULT_HANDLERS.replace('save_note: () => 1,', `save_note: (a) => { if (a.content.includes('Broken')) throw new Error('disk full'); return 1; },`);
  const page = await openPage({ host, notes: FULL_BOARD.slice(0, 3) });
  const announced = (text) => page.waitForFunction((wanted) => document.getElementById('announcer').textContent === wanted, text);
  const view = () => page.evaluate(() => [document.querySelector('h1').textContent, document.getElementById('view-name').textContent]);
  try {
    assert.equal(await page.$$eval('h1', (h) => h.length), 1);
    assert.deepEqual(await view(), ['Today', 'Today']);

    await page.click(titleOf('mint'));
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Backspace');
    assert.equal(await page.getAttribute(card('mint'), 'aria-label'), 'Untitled card');
    await page.keyboard.type('Broken list');
    assert.equal(await page.getAttribute(card('mint'), 'aria-label'), 'Card: Broken list');
    await announced('Not saved: disk full');

    await page.keyboard.press('Control+k');
    assert.deepEqual(await view(), ['Search', 'Search']);
    await page.keyboard.type('note');
    await announced('1 card found');
    await page.keyboard.press('Escape');
    await page.click('#tab-someday');
    assert.deepEqual(await view(), ['Someday', 'Someday']);
    assert.equal(await page.getAttribute('#tab-someday', 'aria-selected'), 'true');
    await page.keyboard.press('Control+,');
    assert.deepEqual(await view(), ['Settings', 'Settings']);
    assert.equal(await page.isVisible('h1'), true, 'the bar shows the title in the settings view');
  } finally {
    await page.closeAll();
  }
});

// In the host the toolkit says what the page announces, and the live region
// keeps quiet so that nothing says it twice; when the host has no way to,
// the region says it from then on.
test('announcements go through the host when it can say them, else through the live region', async (t) => {
  const cases = [
    { hostSays: true, live: 'off', hostCalls: ['Card folded', 'Card unfolded'] },
    { hostSays: false, live: 'polite', hostCalls: ['Card folded'] },
  ];
  for (const { hostSays, live, hostCalls } of cases) {
    await t.test(hostSays ? 'a host that says them' : 'a host that cannot', async () => {
      const host = DEFAULT_HANDLERS.replace('save_note: () => 1,', `save_note: () => 1, announce: () => ${hostSays},`);
      const page = await openPage({ host, notes: FULL_BOARD.slice(0, 1) });
      const announced = (text) => page.waitForFunction((wanted) => document.getElementById('announcer').textContent === wanted, text);
      try {
        await page.click(titleOf('mint'));
        await page.keyboard.press('Control+ArrowUp');
        await announced('Card folded');
        await page.keyboard.press('Control+ArrowDown');
        await announced('Card unfolded');
        assert.equal(await page.getAttribute('#announcer', 'aria-live'), live);
        assert.deepEqual((await callsOf(page, 'announce')).map((call) => call.args.text), hostCalls);
      } finally {
        await page.closeAll();
      }
    });
  }
});

// WebKit gives a screen reader no text for what it skips laying out, so with
// one running every drawn card is laid out, in sight or not.
test('with a screen reader running, cards out of sight are laid out too', async () => {
  const host = DEFAULT_HANDLERS.replace('save_note: () => 1,', 'save_note: () => 1, screen_reader_running: () => true,');
  const page = await openPage({ host, notes: FULL_BOARD });
  // The first card, drawn, with the board scrolled past it.
  const layout = () => page.$eval(card('mint'), (node) => getComputedStyle(node).contentVisibility);
  try {
    await page.evaluate(() => { document.getElementById('app').scrollTop = 4000; });
    await page.waitForFunction(() => document.body.classList.contains('screen-reader'));
    assert.equal(await layout(), 'visible');
    await dispatch(page, 'screen-reader', false);
    assert.equal(await layout(), 'auto');
    await dispatch(page, 'screen-reader', true);
    assert.equal(await layout(), 'visible');
  } finally {
    await page.closeAll();
  }
});
