// The card editor in the page: task rows, keys, paste, selection steps and
// Markdown that must come back exactly as it was stored.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, startBrowser } from './support/page.js';
import { editorOf, paste, settle, storedNotes, titleOf, waitForStored } from './support/helpers.js';

after(async () => (await startBrowser()).close());

const stored = (id, content, list = 'today') => ({ id, list, content, updated: 1 });

// Puts the caret at the start of the card's body, the way the keyboard does.
async function enterBody(page, id) {
  await page.focus(titleOf(id));
  await page.keyboard.press('ArrowDown');
  await page.waitForFunction((selector) => document.activeElement?.matches(selector), editorOf(id));
  await settle(page);
}

const activeCardPart = (page) =>
  page.evaluate(() => {
    const active = document.activeElement;
    const card = active.closest('article');
    return `${card?.dataset.id}:${active.classList.contains('card-title') ? 'title' : 'body'}`;
  });

test('Space over two tasks checks both, then unchecks both; inside one task it types', async () => {
  const page = await openPage({ notes: [stored('t', '# T\n\n- [ ] a\n- [x] b\n- [ ] cd')] });
  try {
    const toggled = page.evaluate(
      () => new Promise((resolve) => document.addEventListener('tasks-toggled', (event) => resolve(event.detail), { once: true })),
    );
    await enterBody(page, 't');
    await page.keyboard.press('Shift+ArrowDown');
    await page.keyboard.press('Shift+End');
    await page.keyboard.press('Space');
    await waitForStored(page, 't', '# T\n\n- [x] a\n- [x] b\n- [ ] cd');
    const detail = await toggled;
    assert.equal(detail.checked, true);
    assert.equal(detail.positions.length, 1);
    await page.keyboard.press('Space');
    await waitForStored(page, 't', '# T\n\n- [ ] a\n- [ ] b\n- [ ] cd');
    // One task selected: Space is typed.
    await enterBody(page, 't');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Shift+ArrowRight');
    await settle(page);
    await page.keyboard.press('Space');
    // (a paragraph's leading blank is kept as a no-break space)
    await waitForStored(page, 't', '# T\n\n- [ ] a\n- [ ] b\n- [ ] \u00a0d');
  } finally {
    await page.closeAll();
  }
});

test('Enter, Backspace and Tab follow the task rules', async () => {
  const notes = [stored('t', '# T\n\n- [ ] a\n- [ ]'), stored('n', '# Next\n\ntext')];
  const page = await openPage({ notes });
  try {
    await enterBody(page, 't');
    await page.keyboard.press('ArrowDown');
    // Enter in the empty last task adds another empty task.
    await page.keyboard.press('Enter');
    assert.equal(await page.locator(`${editorOf('t')} li`).count(), 3);
    // Backspace in an empty task removes it and goes to the end of the one before.
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('b');
    await waitForStored(page, 't', '# T\n\n- [ ] ab');
    // The only task stays when emptied.
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    assert.equal(await page.locator(`${editorOf('t')} li`).count(), 1);
    // Tab on the last task goes to the next card; Shift+Tab on the first to the title.
    await page.keyboard.press('Tab');
    assert.equal(await activeCardPart(page), 'n:title');
    await enterBody(page, 't');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await activeCardPart(page), 't:title');
  } finally {
    await page.closeAll();
  }
});

test('the arrow keys walk title, body, next title and back', async () => {
  const notes = [stored('a', '# A\n\nfirst'), stored('b', '# B\n\nsecond'), stored('c', '---\ncollapsed: true\n---\n# C\n\nthird')];
  const page = await openPage({ notes });
  try {
    await page.focus(titleOf('a'));
    const stops = [];
    for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown']) {
      await page.keyboard.press(key);
      stops.push(await activeCardPart(page));
    }
    for (const key of ['ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp']) {
      await page.keyboard.press(key);
      stops.push(await activeCardPart(page));
    }
    assert.deepEqual(stops, [
      'a:body', 'b:title', 'b:body', 'c:title', 'c:title', 'c:title',
      'b:body', 'b:title', 'a:body', 'a:title',
    ]);
  } finally {
    await page.closeAll();
  }
});

test('pasted text becomes tasks in a task card and paragraphs in a note', async () => {
  const notes = [stored('t', '# T\n\n- [ ] first'), stored('n', '# N\n\nstart')];
  const page = await openPage({ notes });
  try {
    await enterBody(page, 't');
    await page.keyboard.press('End');
    await paste(page, { 'text/plain': ' one\r\n\r\ntwo\nthree' });
    await waitForStored(page, 't', '# T\n\n- [ ] first one\n- [ ] two\n- [ ] three');

    await enterBody(page, 'n');
    await page.keyboard.press('End');
    await paste(page, { 'text/plain': ' more\nline\n\nnext\n\n' });
    await waitForStored(page, 'n', '# N\n\nstart more  \nline\n\nnext');
  } finally {
    await page.closeAll();
  }
});

test('pasted HTML and addresses never bring markup along', async () => {
  const cases = [
    [{ 'text/html': '<table><tr><td>a</td><td>b</td></tr></table>', 'text/plain': 'a\tb' }, 'xa b'],
    [{ 'text/html': '<p onclick="x()">safe <img src=x onerror="window.__owned=1"><script>window.__owned=1</script></p>', 'text/plain': 'safe' }, 'xsafe'],
    [{ 'text/html': '<ul><li>one</li><li>two</li></ul><script>window.__owned=1</script>', 'text/plain': 'one\ntwo' }, 'xone\n\ntwo'],
    [{ 'text/plain': 'www.example.com' }, 'x[www.example.com](https://www.example.com)'],
    [{ 'text/plain': 'https://a.test/p?q=1' }, 'x[https://a.test/p?q=1](https://a.test/p?q=1)'],
    // Pasted tags stay text: a backslash keeps each from reading as a tag, no entities.
    [{ 'text/plain': '<b>bold</b>' }, 'x\\<b>bold\\</b>'],
  ];
  for (const [data, body] of cases) {
    const page = await openPage({ notes: [stored('n', '# N\n\nx')] });
    try {
      await enterBody(page, 'n');
      await page.keyboard.press('End');
      await paste(page, data);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => JSON.parse(localStorage.getItem('notes'))[0].content !== '# N\n\nx');
      const [note] = await storedNotes(page);
      assert.equal(note.content.startsWith('# N\n\n') ? note.content.slice(5) : note.content, body, JSON.stringify(data));
      assert.equal(await page.evaluate(() => window.__owned), undefined);
      assert.equal(await page.locator(`${editorOf('n')} img, ${editorOf('n')} b, ${editorOf('n')} script`).count(), 0);
    } finally {
      await page.closeAll();
    }
  }
});

test('an address pasted over a selected word links the word', async () => {
  const page = await openPage({ notes: [stored('n', '# N\n\nsee docs')] });
  try {
    await enterBody(page, 'n');
    await page.keyboard.press('End');
    for (let i = 0; i < 4; i++) await page.keyboard.press('Shift+ArrowLeft');
    await paste(page, { 'text/plain': 'www.docs.test' });
    await waitForStored(page, 'n', '# N\n\nsee [docs](https://www.docs.test)');
  } finally {
    await page.closeAll();
  }
});

test('Mod-a grows the selection in steps', async () => {
  const notes = [stored('n', '# N\n\none\n\ntwo'), stored('e', '# E'), stored('t', '# T\n\n- [ ] a\n- [ ]')];
  const page = await openPage({ notes });
  try {
    const selected = () => page.evaluate(() => getSelection().toString());
    await enterBody(page, 'n');
    await page.keyboard.press('Control+a');
    assert.equal(await selected(), 'one');
    await page.keyboard.press('Control+a');
    assert.match(await selected(), /^one\s+two$/);

    await enterBody(page, 'e');
    await page.keyboard.press('Control+a');
    assert.equal(await page.locator(`${editorOf('e')}.all-selected`).count(), 1);

    await enterBody(page, 't');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Control+a');
    assert.equal(await page.locator(`${editorOf('t')} li.row-selected`).count(), 1);
    await page.keyboard.press('Control+a');
    assert.equal(await page.locator(`${editorOf('t')} li.row-selected`).count(), 2);
    assert.equal(await page.locator(`${editorOf('t')}.rows-selected`).count(), 1);
  } finally {
    await page.closeAll();
  }
});

test('Markdown the editor cannot hold comes back unchanged after an edit elsewhere', async () => {
  const bodies = [
    '| a | b |\n|---|---|\n| 1 | 2 |',
    '![diagram](pics/d.png)',
    'see ![icon](i.png) here',
    '#### Level four\n\n###### Level six',
    '<details>\n<summary>More</summary>\nhidden\n</details>',
    'text with <kbd>Ctrl</kbd> inside and <b>bold</b> <!-- note -->',
    '- see ![i](x.png) here\n- <kbd>k</kbd> key',
    '> quote ![q](z.png)',
    'Some *text*, **bold**, ~~gone~~, `code`, ++under++ and [a link](https://x.test "title")',
    '# One\n\n## Two\n\n### Three',
    '- a\n  - nested\n- b\n\n1. first\n2. second',
    '> quoted\n>\n> more',
    '```js\nlet x = 1;\n```\n\n---\n\nafter',
    'line  \nbreak',
    '- [ ] a task\n- [x] done\n\ntext after',
    '\\# not a heading\n\n\\- not a list\n\n1\\. not numbered',
    // Addresses keep the form they were written in: bare, GFM "www.", e-mail, angle brackets.
    'bare https://example.com/a?b=1 link',
    '<https://x.test/p> and <me@x.test>',
    'www.example.com, mail me@x.test.',
    // Punctuation the autolinker leaves out, parentheses it keeps, characters the kit escapes in text.
    'see (https://x.test/a_(b)) and https://x.test/p. then https://x.test/q?r=1&s=~2!',
    '**https://x.test/bold** and wow!https://x.test/bang',
    '## Docs at https://x.test/docs',
    '- [ ] call https://x.test/c\n- [x] mail <me@x.test>',
    // One list of bullets and tasks stays one list, blank lines only where they were.
    '- a\n- [ ] b\n- c',
    '- [ ] a\n- b\n  - nested\n- [x] c\n\ntext after',
    '- a\n\n- [ ] b\n- c',
    '> - a\n> - [ ] b\n>\n> - c\n>\n> after',
    // Reference links keep their form; definitions stay where and as they were written.
    'see [the docs][d] now\n\n[d]: https://x.test/docs "Docs"',
    'a [Docs][] and [docs] here\n\n[docs]: <https://x.test/d>',
    'text\n\n[unused]: https://x.test/u',
    '[a] and [b]\n\n[a]: https://a.test\n[b]: https://b.test \'B\'\n[a]: https://again.test\n\nafter',
    '> quoted [q]\n>\n> [q]: /q (Q)',
  ];
  const notes = bodies.map((body, index) => stored(`c${index}`, `# C\n\n${body}`));
  const page = await openPage({ notes });
  try {
    for (let index = 0; index < bodies.length; index++) {
      await page.focus(titleOf(`c${index}`));
      await page.keyboard.press('End');
      await page.keyboard.type('!');
    }
    for (let index = 0; index < bodies.length; index++) {
      await waitForStored(page, `c${index}`, `# C!\n\n${bodies[index]}`).catch(async (error) => {
        const note = (await storedNotes(page)).find((entry) => entry.id === `c${index}`);
        assert.equal(note.content, `# C!\n\n${bodies[index]}`, error.message);
      });
    }
  } finally {
    await page.closeAll();
  }
});

test('an address whose text or surroundings changed is written in brackets, the untouched ones as written', async () => {
  // [body, caret moves right from the body's start, then the action, saved body]
  const cases = [
    // The space after an address deleted: written bare it would swallow "now".
    ['https://a.test/p now and https://c.test/r', 16, { press: 'Delete' }, '[https://a.test/p](https://a.test/p)now and https://c.test/r'],
    // Text typed inside the link changes its text, not its address.
    ['<https://a.test/p> and www.c.test', 8, { type: 'X' }, '[https://Xa.test/p](https://a.test/p) and www.c.test'],
    ['mail me@x.test or <me@y.test>', 14, { type: 'Z' }, 'mail [me@x.testZ](mailto:me@x.test) or <me@y.test>'],
    // A link made in the editor is written in brackets.
    ['see https://a.test/p', 20, { type: ' and https://t.test/x ' }, 'see https://a.test/p and [https://t.test/x](https://t.test/x)'],
    // A reference link whose text changed is written in full; its definition stays.
    ['[docs][d] and [e]\n\n[d]: https://d.test\n[e]: https://e.test', 2, { type: 'X' }, '[doXcs](https://d.test) and [e]\n\n[d]: https://d.test\n[e]: https://e.test'],
  ];
  const notes = cases.map(([body], index) => stored(`l${index}`, `# L\n\n${body}`));
  const page = await openPage({ notes });
  try {
    for (const [index, [, moves, action, saved]] of cases.entries()) {
      await enterBody(page, `l${index}`);
      for (let step = 0; step < moves; step++) await page.keyboard.press('ArrowRight');
      if (action.press) await page.keyboard.press(action.press);
      else await page.keyboard.type(action.type);
      await waitForStored(page, `l${index}`, `# L\n\n${saved}`).catch(async (error) => {
        const note = (await storedNotes(page)).find((entry) => entry.id === `l${index}`);
        assert.equal(note.content, `# L\n\n${saved}`, error.message);
      });
    }
  } finally {
    await page.closeAll();
  }
});

test('ticking a task in a note keeps a table beside it', async () => {
  const content = '# Plan\n\n- [ ] buy\n\n| item | qty |\n|------|----:|\n| tea  | 2   |';
  const page = await openPage({ notes: [stored('p', content)] });
  try {
    await page.$eval(`${editorOf('p')} input[type="checkbox"]`, (box) => box.click());
    await waitForStored(page, 'p', content.replace('- [ ]', '- [x]'));
  } finally {
    await page.closeAll();
  }
});

test('a task card the editor cannot hold opens and saves as a note', async () => {
  const content = '# Mixed\n\n- [ ] a\n  - b';
  const page = await openPage({ notes: [stored('m', content)] });
  try {
    assert.equal(await page.getAttribute('article[data-id="m"]', 'class'), 'card note note');
    await page.focus(titleOf('m'));
    await page.keyboard.press('End');
    await page.keyboard.type('!');
    await waitForStored(page, 'm', '# Mixed!\n\n- [ ] a\n  - b');
  } finally {
    await page.closeAll();
  }
});

test('Mod-Shift-arrows move the row around the caret and keep the caret in it', async () => {
  const page = await openPage({ notes: [stored('t', '# T\n\n- [ ] ab\n- [ ] x\n\n  y')] });
  try {
    await enterBody(page, 't');
    // The first row cannot move up: nothing changes and no text is selected.
    await page.keyboard.press('Control+Shift+ArrowUp');
    await page.keyboard.press('ArrowRight');
    await settle(page);
    await page.keyboard.press('Control+Shift+ArrowDown');
    await page.keyboard.type('Z');
    await waitForStored(page, 't', '# T\n\n- [ ] x\n\n  y\n- [ ] aZb');
    // Shift+Enter splits the task's paragraph instead of adding a task.
    await page.keyboard.press('Shift+Enter');
    await page.keyboard.type('c');
    await waitForStored(page, 't', '# T\n\n- [ ] x\n\n  y\n- [ ] aZ\n\n  cb');
    assert.equal(await page.locator(`${editorOf('t')} li`).count(), 2);
  } finally {
    await page.closeAll();
  }
});

test('every empty task row, and only those, says "Add task" through typing, splitting, joining, pasting and undo', async () => {
  const page = await openPage({ notes: [stored('t', '# T\n\n- [ ] ab\n- [ ]\n- [x] done\n- [ ] c')] });
  // Each paragraph of each row: its text and whether it shows the
  // placeholder; each row's checkbox name.
  const rows = () =>
    page.$$eval(`${editorOf('t')} li`, (items) =>
      items.map((li) => ({
        name: li.querySelector('input').getAttribute('aria-label'),
        paragraphs: [...li.querySelectorAll('div > p')].map((p) => ({
          text: p.textContent,
          shown: p.classList.contains('is-empty') && p.dataset.placeholder === 'Add task',
        })),
      })),
    );
  const check = async (step) => {
    for (const row of await rows()) {
      const text = row.paragraphs.map((p) => p.text).join('');
      assert.equal(row.name, text || 'Empty task', `${step}: checkbox name`);
      for (const p of row.paragraphs) assert.equal(p.shown, p.text === '', `${step}: placeholder on ${JSON.stringify(p.text)}`);
    }
  };
  try {
    await enterBody(page, 't');
    await check('opened');
    const steps = [
      ['End, then Backspace twice empties the first row', ['End', 'Backspace', 'Backspace']],
      ['typing fills it again', ['x']],
      ['Enter at its end adds an empty row', ['Enter']],
      ['Enter again in that empty row does not add another', ['y', 'ArrowLeft', 'Enter']],
      ['Backspace at a row start joins it to the row before', ['Backspace']],
      ['Shift+Down and Delete remove text across rows', ['Shift+ArrowDown', 'Shift+ArrowDown', 'Delete']],
      ['undo brings the rows back', ['ControlOrMeta+z']],
      ['redo removes them again', ['ControlOrMeta+Shift+z']],
    ];
    for (const [step, keys] of steps) {
      for (const key of keys) {
        if (key.length === 1) await page.keyboard.type(key);
        else await page.keyboard.press(key);
      }
      await settle(page);
      await check(step);
    }
    await paste(page, { 'text/plain': 'one\n\ntwo\n' });
    await settle(page);
    await check('pasted lines');
  } finally {
    await page.closeAll();
  }
});

test('the caret stays in view at the bottom of a long card: Enter, a paste, typing after the panel scrolled away', async () => {
  const rows = Array.from({ length: 60 }, (_, i) => `- [ ] row ${i}`).join('\n');
  const page = await openPage({ notes: [stored('long', `# Long\n\n${rows}`)] });
  // How far the caret reaches below the panel's scrolled view (0 or less:
  // in view), and whether it is in the card's last row. A caret in an empty
  // line has no rectangle of its own: its line's stands for it.
  const caretRow = () =>
    page.evaluate(() => {
      const selection = getSelection();
      const { focusNode } = selection;
      const line = (focusNode.nodeType === Node.TEXT_NODE ? focusNode.parentElement : focusNode).closest('p');
      const row = line.closest('li');
      const caret = selection.getRangeAt(0).getBoundingClientRect();
      const bottom = caret.height ? caret.bottom : line.getBoundingClientRect().bottom;
      const below = bottom - document.querySelector('#app').getBoundingClientRect().bottom;
      return { below, last: row === row.parentElement.lastElementChild };
    });
  // The last row's bottom at the bottom edge of the view.
  const lastRowAtBottom = () =>
    page.$eval(`${editorOf('long')} li:last-child`, (row) => row.scrollIntoView({ block: 'end' }));
  const cases = [
    ['Enter adds a row below the view', async () => page.keyboard.press('Enter')],
    ['pasted lines add rows below the view', async () => paste(page, { 'text/plain': 'one\ntwo\nthree' })],
    [
      'a typed character brings the caret back after the panel scrolled to the top',
      async () => {
        await page.$eval('#app', (app) => app.scrollTo(0, 0));
        assert.ok((await caretRow()).below > 0, 'the caret is out of view before typing');
        await page.keyboard.type('z');
      },
    ],
  ];
  try {
    await enterBody(page, 'long');
    await page.keyboard.press('ControlOrMeta+End');
    for (const [what, act] of cases) {
      await lastRowAtBottom();
      await settle(page);
      await act();
      await settle(page);
      const { below, last } = await caretRow();
      assert.ok(last, `${what}: the caret is in the last row`);
      assert.ok(below <= 1, `${what}: the caret's line ends ${below} px below the view`);
    }
  } finally {
    await page.closeAll();
  }
});

// Plain typed characters are put in by the editor itself; what it types must
// be what the engine would have typed, where the page's caret is.
const TYPING = [
  ['in the middle of a word, after a click', '# T\n\nalpha beta', async (page) => {
    const word = await page.$(`${editorOf('t')} p`);
    const box = await word.boundingBox();
    await page.mouse.click(box.x + 3, box.y + box.height / 2);
    await settle(page);
    await page.keyboard.press('End');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.type('Z');
  }, '# T\n\nalpha betZa'],
  ['over a selection inside one row', '# T\n\n- [ ] one two\n- [ ] three', async (page) => {
    await enterBody(page, 't');
    await page.keyboard.press('Shift+End');
    await page.keyboard.type('1');
  }, '# T\n\n- [ ] 1\n- [ ] three'],
  ['with bold turned on for what comes next', '# T\n\nplain', async (page) => {
    await enterBody(page, 't');
    await page.keyboard.press('End');
    await page.keyboard.press('ControlOrMeta+b');
    await page.keyboard.type('B');
  }, '# T\n\nplain**B**'],
  ['through an input rule', '# T\n\n', async (page) => {
    await enterBody(page, 't');
    await page.keyboard.type('**x** y');
  }, '# T\n\n**x** y'],
  ['a space after an address, which becomes a link', '# T\n\n', async (page) => {
    await enterBody(page, 't');
    await page.keyboard.type('see https://a.test now');
  }, '# T\n\nsee [https://a.test](https://a.test) now'],
];

test('typed characters land where the caret is, with the marks the editor gives them', async () => {
  for (const [what, content, act, expected] of TYPING) {
    const page = await openPage({ notes: [stored('t', content)] });
    try {
      await page.evaluate(() => {
        window.__typedByEditor = 0;
        addEventListener('beforeinput', (event) => { if (event.defaultPrevented) window.__typedByEditor++; });
      });
      await act(page);
      await waitForStored(page, 't', expected);
      assert.ok(await page.evaluate(() => window.__typedByEditor > 0), `${what}: the editor typed`);
    } finally {
      await page.closeAll();
    }
  }
});

test('a caret the editor has not seen yet leaves the typing to the engine', async () => {
  const page = await openPage({ notes: [stored('t', '# T\n\n- [ ] first\n- [ ] second')] });
  try {
    await enterBody(page, 't');
    // The page's caret moves and a character comes in the same task, before
    // the editor hears of the move: the editor must not type it at its own,
    // older caret. (The engine would type it at the page's caret; a made-up
    // event has no engine behind it.)
    const typedByEditor = await page.$eval(editorOf('t'), (editor) => {
      const second = editor.querySelectorAll('li p')[1].firstChild;
      getSelection().collapse(second, second.length);
      const event = new InputEvent('beforeinput', { inputType: 'insertText', data: '!', bubbles: true, cancelable: true });
      editor.dispatchEvent(event);
      return event.defaultPrevented;
    });
    assert.equal(typedByEditor, false);
    await settle(page);
    assert.equal(await page.$eval(editorOf('t'), (editor) => editor.textContent), 'firstsecond');
  } finally {
    await page.closeAll();
  }
});
