// The card text format: reading, writing and the helpers around task cards.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  cardColors,
  cardText,
  detectKind,
  escapeParagraphText,
  isCardColor,
  markEmptyTasks,
  parseCard,
  serializeFrontMatter,
  EMPTY_TASK_MARKER,
} from '../../web/card-format.js';

const plain = (meta) => ({ ...meta });
const CONFLICT = 'conflict-of: g\nconflict-at: 2024-12-17T13:06:05Z\n';

test('parseCard splits front matter, title and body', () => {
  const cases = [
    ['# Title\n\nBody', {}, [], 'Title', 'Body'],
    ['#tag', {}, [], 'tag', ''],
    ['## Sub', {}, [], '# Sub', ''],
    ['Hello', {}, [], '', 'Hello'],
    ['\n# not a title', {}, [], '', '\n# not a title'],
    ['---\ncolor: rose\n---\nHello', { color: 'rose' }, ['color: rose'], '', 'Hello'],
    ['---\n---\n# T', {}, [], '', '---\n---\n# T'],
    ['---\n\n---\n# T', {}, [''], 'T', ''],
    ['---\ncolor: rose\n# T', {}, [], '', '---\ncolor: rose\n# T'],
    ['---\ncolor: rose\n--- \n# T', {}, [], '', '---\ncolor: rose\n--- \n# T'],
    ['---\ncolor: rose\n----\n# T', {}, [], '', '---\ncolor: rose\n----\n# T'],
    ['---\ncolor: rose  \n---\n# T', { color: 'rose' }, ['color: rose  '], 'T', ''],
    ['---\ncolor:rose\n---\n# T', { color: 'rose' }, ['color:rose'], 'T', ''],
    ['---\n  color: rose\nColor: sky\n---\n# T', { Color: 'sky' }, ['  color: rose', 'Color: sky'], 'T', ''],
    ['---\ncolor: rose\ncolor: sky\n---\n# T', { color: 'sky' }, ['color: rose', 'color: sky'], 'T', ''],
    ['---\r\ncolor: mint\r\n---\r\n# T\r\n\r\na\rb', { color: 'mint' }, ['color: mint'], 'T', 'a\nb'],
    ['# T  \n\n\n  indented', {}, [], 'T', '  indented'],
    ['#', {}, [], '', ''],
    ['', {}, [], '', ''],
    ['---\n__proto__: x\n---\n#', { __proto__: null, ['__proto__']: 'x' }, ['__proto__: x'], '', ''],
  ];
  for (const [text, meta, front, title, body] of cases) {
    const card = parseCard(text);
    assert.deepEqual(plain(card.meta), plain(meta), `meta of ${JSON.stringify(text)}`);
    assert.deepEqual(card.front, front, `front of ${JSON.stringify(text)}`);
    assert.equal(card.title, title, `title of ${JSON.stringify(text)}`);
    assert.equal(card.body, body, `body of ${JSON.stringify(text)}`);
  }
});

test('serializeFrontMatter keeps foreign lines and rewrites changed keys', () => {
  const cases = [
    // [text, change of meta, expected front matter]
    ['---\ncolor: rose  \n---\n#', {}, '---\ncolor: rose  \n---\n'],
    ['---\ncolor:rose\n---\n#', { color: 'sky' }, '---\ncolor: sky\n---\n'],
    ['---\ncolor: rose\ncolor: sky\n---\n#', {}, '---\ncolor: sky\ncolor: sky\n---\n'],
    ['---\ncolor: rose\n---\n#', { color: undefined }, ''],
    ['---\n# a comment\ncolor: rose\n---\n#', { color: undefined }, '---\n# a comment\n---\n'],
    ['#', { color: 'mint' }, '---\ncolor: mint\n---\n'],
    ['---\ncolor: mint\n---\n#', { collapsed: 'true' }, '---\ncolor: mint\ncollapsed: true\n---\n'],
    ['---\n  color: rose\nColor: sky\n---\n#', {}, '---\n  color: rose\nColor: sky\n---\n'],
    ['---\n\n---\n# T', {}, ''],
    ['---\n__proto__: x\n---\n#', {}, '---\n__proto__: x\n---\n'],
    // A sync conflict's note, as the host writes it: kept as it is, and gone
    // with its block once dismissed; other lines stay.
    [`---\n${CONFLICT}---\n# G`, {}, `---\n${CONFLICT}---\n`],
    [`---\n${CONFLICT}---\n# G`, { 'conflict-of': undefined, 'conflict-at': undefined }, ''],
    [`---\n${CONFLICT}color: mint\n---\n# G`, { 'conflict-of': undefined, 'conflict-at': undefined }, '---\ncolor: mint\n---\n'],
    ['---\r\nconflict-of: g\r\nconflict-at: 2024-12-17T13:06:05Z\r\n---\r\n# G', { 'conflict-of': undefined, 'conflict-at': undefined }, ''],
  ];
  for (const [text, change, expected] of cases) {
    const card = parseCard(text);
    for (const [key, value] of Object.entries(change)) {
      if (value === undefined) delete card.meta[key];
      else card.meta[key] = value;
    }
    assert.equal(serializeFrontMatter(card), expected, JSON.stringify([text, change]));
  }
});

test('cardText writes the title line and body', () => {
  const card = (kind, title, markdown, text = '#') => ({ ...parseCard(text), kind, title, markdown });
  const cases = [
    [card('note', '', ''), '#'],
    [card('tasks', '', ''), '#\n\n- [ ]'],
    [card('tasks', '', '&nbsp;\n\n\u00a0'), '#\n\n- [ ]'],
    [card('note', 'Title  ', 'Body\n\n'), '# Title\n\nBody'],
    [card('note', '   ', ''), '#'],
    [card('note', '', '&nbsp;'), '#'],
    [card('note', 'T', 'x', '---\ncolor: rose\n---\n# T'), '---\ncolor: rose\n---\n# T\n\nx'],
  ];
  for (const [input, expected] of cases) assert.equal(cardText(input), expected, JSON.stringify(input));
});

test('parse then write gives back the text the page wrote', () => {
  const texts = [
    '# Title\n\nBody',
    '#',
    '#\n\n- [ ]',
    '---\ncolor: rose\ncollapsed: true\n---\n# T\n\n- [ ] a\n- [x] b',
    '---\n# kept comment\nother: value\n---\n# Title',
  ];
  for (const text of texts) {
    const card = parseCard(text);
    const kind = detectKind(card.body);
    assert.equal(cardText({ ...card, kind, markdown: card.body }), text);
  }
});

test('detectKind tells task lists from notes', () => {
  const cases = [
    ['- [ ] a\n- [x] b', 'tasks'],
    ['- [ ] a\n  more', 'tasks'],
    ['- [ ] a\nplain', 'note'],
    ['- a', 'note'],
    ['', 'note'],
    ['  \n\n', 'note'],
    ['- [ ]', 'tasks'],
    ['- []', 'tasks'],
    ['- \\[ \\]', 'tasks'],
    ['* [X]  ', 'tasks'],
    ['- [ ]foo', 'tasks'],
    ['- [ ] a\n## h\n- [ ] b', 'note'],
    ['- [ ] a\n  - b', 'tasks'],
    ['plain\n- [ ] a', 'note'],
    ['+ [x] done\n\n\n- [ ] open', 'tasks'],
    ['\n \t\n\u00a0\n- [ ] after blank lines', 'tasks'],
    ['\n\nplain after blank lines\n- [ ] a', 'note'],
    ['- [ ] a\u2028b\n- [ ] c', 'tasks'],
    ['x\u2028- [ ] a', 'note'],
  ];
  for (const [body, kind] of cases) assert.equal(detectKind(body), kind, JSON.stringify(body));
});

test('markEmptyTasks turns every task line into one list the reader accepts', () => {
  const M = EMPTY_TASK_MARKER;
  const cases = [
    ['- [ ]', `- [ ] ${M}`],
    ['- []', `- [ ] ${M}`],
    ['- \\[ \\]', `- [ ] ${M}`],
    ['* [X]  ', `* [x] ${M}`],
    ['  - [ ] a', '- [ ] a'],
    ['- [ ] a\n\n- [ ] b', '- [ ] a\n- [ ] b'],
    ['- [ ] a\n  \n\t- [x] b', '- [ ] a\n- [x] b'],
    ['- [ ] a\n  more', '- [ ] a\n  more'],
    ['- [ ] a\n- [ ]\n- [ ] c', `- [ ] a\n- [ ] ${M}\n- [ ] c`],
  ];
  for (const [body, expected] of cases) assert.equal(markEmptyTasks(body), expected, JSON.stringify(body));
});

test('escapeParagraphText keeps paragraph lines from reading as block syntax', () => {
  const nbsp = '\u00a0';
  const cases = [
    ['# x', '\\# x'],
    ['#x', '#x'],
    ['###### x', '\\###### x'],
    ['####### x', '####### x'],
    ['- x', '\\- x'],
    ['-x', '-x'],
    ['+', '\\+'],
    ['> q', '\\> q'],
    ['```js', '\\```js'],
    ['~~~', '\\~~~'],
    ['---', '\\---'],
    ['***', '\\***'],
    ['_ _ _', '\\_ _ _'],
    ['==', '\\=='],
    ['--', '\\--'],
    ['1. x', '1\\. x'],
    ['12) x', '12\\) x'],
    ['1234567890. x', '1234567890. x'],
    [' lead', `${nbsp}lead`],
    ['\tlead', `${nbsp}lead`],
    ['  - x', `${nbsp} \\- x`],
    ['plain\n# second', 'plain\n\\# second'],
  ];
  for (const [line, expected] of cases) assert.equal(escapeParagraphText(line), expected, JSON.stringify(line));
});

test('card colours are the seven names, in palette order', () => {
  assert.deepEqual(
    cardColors.map((color) => color.name),
    ['rose', 'peach', 'butter', 'mint', 'sky', 'indigo', 'lavender'],
  );
  for (const name of ['rose', 'lavender']) assert.equal(isCardColor(name), true);
  for (const name of ['', undefined, 'Rose', 'red', 'toString', '__proto__']) assert.equal(isCardColor(name), false);
});
