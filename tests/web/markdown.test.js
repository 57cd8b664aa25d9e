// Card bodies as Markdown a person would write: untouched blocks come back
// byte for byte, changed text carries only the backslashes it needs and
// never an HTML entity.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './support/page.js';
import { closeEditorPages, openEditorPage } from './support/editor-page.js';
import { escapeParagraphText, parseCard } from '../../web/card-format.js';

let page;
before(async () => {
  page = await openEditorPage();
});
after(async () => {
  await page.closeAll();
  await closeEditorPages();
  await (await startBrowser()).close();
});

const inPage = (step, values) => page.evaluate(([name, list]) => list.map((value) => window.__card[name](value)), [step, values]);

// [text typed as one paragraph, as written]; counterexamples found by the
// seeded test below are kept here too.
const TYPED = [
  // Paragraph lines that would read as block syntax.
  ['# x', '\\# x'],
  ['#x', '#x'],
  ['####### x', '####### x'],
  ['- x', '\\- x'],
  ['-x', '-x'],
  ['> q', '\\> q'],
  ['---', '\\---'],
  ['***', '\\***'],
  ['==', '\\=='],
  ['=', '\\='],
  ['1. x', '1\\. x'],
  ['1234567890. x', '1234567890. x'],
  [' lead', '\u00a0lead'],
  ['  - x', '\u00a0 \\- x'],
  // Text from real notes stays as typed.
  ['Q&A: a > b, x < y, 5*3, snake_case, [x]', 'Q&A: a > b, x < y, 5*3, snake_case, [x]'],
  ['R&D', 'R&D'],
  ['a < b', 'a < b'],
  ['-> and <-', '-> and <-'],
  ['snake_case_name in file_name.md', 'snake_case_name in file_name.md'],
  ['a [ ] b', 'a [ ] b'],
  ['#hashtag and C#', '#hashtag and C#'],
  ['1.5 e.g. 50%', '1.5 e.g. 50%'],
  ['5 * 3 = 15', '5 * 3 = 15'],
  ['🎉 done ✅', '🎉 done ✅'],
  ['a\\b', 'a\\b'],
  ['x-[ ] y', 'x-[ ] y'],
  ['c. b-3 and ba.  z', 'c. b-3 and ba.  z'],
  // Only the backslash that keeps the text from reading as syntax.
  ['2*3*4', '2*3\\*4'],
  ['*not bold*', '*not bold\\*'],
  ['_x_', '_x\\_'],
  ['a\\*', 'a\\\\*'],
  ['use `x` here', 'use \\`x` here'],
  ['[a](b)', '[a\\](b)'],
  ['++u++', '++u+\\+'],
  ['a <b> c', 'a \\<b> c'],
  ['<https://x.test>', '<https\\://x.test>'],
  ['&amp; stays', '\\&amp; stays'],
];

test('typed text is written with only the backslashes it needs and reads back the same', async () => {
  const written = await inPage('typed', TYPED.map(([line]) => [line]));
  const shown = await inPage('shown', written);
  assert.deepEqual(written, TYPED.map(([, expected]) => expected));
  assert.deepEqual(shown, TYPED.map(([line]) => [line.replace(/^ /, '\u00a0')]));
});

// Bodies written elsewhere; a title edit leaves each as it is.
const WRITTEN_ELSEWHERE = [
  'Q&A: a > b, x < y, 5*3, snake_case, [x]',
  '* star bullet\n* another\n\n1) paren\n2) list',
  'Setext heading\n==============\n\ntext',
  'a\n\n\n\nb  \nhard break\\\nand more',
  '&amp; &copy; \\* *em* __strong__ ~~gone~~',
  '    indented code\n\n~~~\nfenced\n~~~',
  '> quote\ncontinued lazily',
  '- [ ] a\n\n- [ ] b',
  '- [x] done\n-  [ ] spaced',
  'x- [ ] not a task',
];

test('a body written elsewhere comes back byte for byte after a title edit', async () => {
  const untouched = await inPage('untouched', WRITTEN_ELSEWHERE);
  assert.deepEqual(untouched, WRITTEN_ELSEWHERE);
  // The whole card: only the title line changes.
  for (const [index, body] of WRITTEN_ELSEWHERE.entries()) {
    const card = parseCard(`---\nkey: v\n---\n# Title\n\n${body}`);
    assert.equal(card.body, body);
    assert.equal(untouched[index], body);
  }
});

// The same bodies with their last block changed: the blocks before it stay
// as written, the changed one is written anew.
test('a changed block is written anew, the blocks around it as they were', async () => {
  const cases = [
    ['Q&A & more\n\n* x\n* y\n\n\n---\n\nlast', 'Q&A & more\n\n* x\n* y\n\n\n---\n\nlast!'],
    ['see https://x.test/a_b*c now', 'see https://x.test/a_b*c now!'],
    ['run `a_b*c` now', 'run `a_b*c` now!'],
    ['1) one\n\n# Head *x* end', '1) one\n\n# Head *x* end!'],
    ['- [ ] a\n\n- [ ] b & c', '- [ ] a\n- [ ] b & c!'],
  ];
  const edited = await page.evaluate(
    (bodies) =>
      bodies.map((body) => {
        const kind = window.__format.detectKind(body);
        const built = window.__editor.createCardEditor(document.createElement('div'), kind, body, { onChange() {} });
        let end = 0;
        built.state.doc.descendants((node, pos) => {
          if (node.isTextblock) end = pos + node.nodeSize - 1;
        });
        built.view.dispatch(built.state.tr.insertText('!', end));
        const markdown = built.getMarkdown();
        built.destroy();
        return markdown;
      }),
    cases.map(([body]) => body),
  );
  assert.deepEqual(edited, cases.map(([, expected]) => expected));
});

// Bodies whose Markdown, written anew, once read differently; each must read
// back to the very same Markdown.
const REWRITTEN = [
  ['- - a', '- - a'],
  ['  -', '-'],
  ['3b\n+!y  y\n-', '3b\n+!y  y\n---'],
  ['+ z9a c\n-\n6bb\n  =', '- z9a c\n\n*\n\n# 6bb'],
  ['a \\\nb', 'a \\\nb'],
];

test('what the writer writes reads back to the same Markdown', async () => {
  const once = await inPage('rewritten', REWRITTEN.map(([body]) => body));
  assert.deepEqual(once, REWRITTEN.map(([, written]) => written));
  assert.deepEqual(await inPage('rewritten', once), once);
});

// A small seeded generator, so a failure names a case that can be run again.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const SIGNIFICANT = '\\`*_[]()#+-.!<>&|~=0123456789';
const LETTERS = 'abcxyz';

function randomText(next, length, newlines) {
  let text = '';
  for (let index = 0; index < length; index++) {
    const roll = next();
    if (newlines && roll < 0.08) text += '\n';
    else if (roll < 0.25) text += ' ';
    else if (roll < 0.6) text += LETTERS[Math.floor(next() * LETTERS.length)];
    else text += SIGNIFICANT[Math.floor(next() * SIGNIFICANT.length)];
  }
  return text;
}

// Where the written text has a backslash escape (its own backslash, not one
// the text holds), as offsets.
function escapesIn(markdown) {
  const found = [];
  for (let index = 0; index < markdown.length - 1; index++) {
    if (markdown[index] !== '\\') continue;
    if (/[!-/:-@[-`{-~]/.test(markdown[index + 1])) found.push(index);
    index++;
  }
  return found;
}

test('seeded random bodies: untouched ones come back, typed ones read back with needed escapes only, writing is stable', async () => {
  const next = random(16);
  const bodies = Array.from({ length: 1000 }, () => parseCard(`# T\n\n${randomText(next, 1 + Math.floor(next() * 40), true)}`).body);
  const untouched = await inPage('untouched', bodies);
  // (the page never ends a card with blank space)
  const kept = bodies.filter((body, index) => untouched[index].trimEnd() === body.trimEnd());
  console.log(`# bodies back byte for byte after a title edit: ${kept.length} of ${bodies.length}`);
  assert.deepEqual(
    bodies.filter((body, index) => untouched[index].trimEnd() !== body.trimEnd()).slice(0, 5),
    [],
  );

  const once = await inPage('rewritten', bodies);
  const twice = await inPage('rewritten', once);
  const unstable = once.flatMap((written, index) => (twice[index] === written ? [] : [[bodies[index], written, twice[index]]]));
  assert.deepEqual(unstable.slice(0, 5), []);

  const lineSets = Array.from({ length: 1000 }, () =>
    Array.from({ length: 1 + Math.floor(next() * 3) }, () => randomText(next, 1 + Math.floor(next() * 24), false).trim()).filter(Boolean),
  ).filter((lines) => lines.length);
  const typed = await inPage('typed', lineSets);
  const shown = await inPage('shown', typed);
  const misread = lineSets.flatMap((lines, index) => (JSON.stringify(shown[index]) === JSON.stringify(lines) ? [] : [[lines, typed[index], shown[index]]]));
  assert.deepEqual(misread.slice(0, 5), []);
  assert.deepEqual((await inPage('rewritten', typed)).filter((written, index) => written !== typed[index]).slice(0, 5), []);

  // Every escape is needed: without it the text reads differently. (A
  // paragraph line's own block marker is escaped by the fixed line rules.)
  const byLineRules = (markdown, at) => {
    const start = markdown.lastIndexOf('\n', at) + 1;
    const end = markdown.indexOf('\n', at) < 0 ? markdown.length : markdown.indexOf('\n', at);
    const line = markdown.slice(start, end);
    return escapeParagraphText(line.slice(0, at - start) + line.slice(at - start + 1)) === line;
  };
  const dropped = typed.flatMap((markdown, index) =>
    escapesIn(markdown)
      .filter((at) => !byLineRules(markdown, at))
      .map((at) => ({ lines: lineSets[index], markdown, without: markdown.slice(0, at) + markdown.slice(at + 1) })),
  );
  const shownWithout = await inPage('shown', dropped.map(({ without }) => without));
  const needless = dropped.filter(({ lines }, index) => JSON.stringify(shownWithout[index]) === JSON.stringify(lines));
  console.log(`# escapes written: ${dropped.length}, needless: ${needless.length}`);
  assert.deepEqual(needless.slice(0, 5), []);
});
