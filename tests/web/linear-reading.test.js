// The reader's rules, made sticky so WebKit tries them only at the start of
// the text, must match exactly what the anchored originals match; the quick
// test for a setext heading must never turn one away.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Lexer } from 'marked';
import { isAnchoredAtStart, setextHeadingToken, stickyAtStart } from '../../web/editor/linear-reading.js';

const SAMPLES = [
  'Title\n=====\n\nText under it.\n',
  'Title\n---\nmore\n\n- a\n- [ ] b\n- [x] c\n\n1. one\n2) two\n',
  'Two lines\nof a heading\n  ===  \n',
  'Not a heading\n\n---\n\n***\n_ _ _\n',
  '> quoted\n> text\n---\n\n    indented code\n\n```js\nlet a = 1;\n===\n```\n',
  '| a | b |\n|---|:-:|\n| 1 | 2 |\n\nline  \nbreak\\\nand *em* **strong** ~~del~~ `code` <b>tag</b>\n',
  '[ref]: https://a.test "Title"\n\nA [link](https://b.test) and [ref] and <https://c.test> www.d.test x@y.test\n',
  '<div>\nhtml block\n</div>\n\n<!-- note -->\n# Heading\n### Three ###\n',
  'Text\n \t\n===\n\nText\n- item\n===\n\nUnicode é\u2028next\n===\n',
  '',
];

test('which patterns can only match at the start of their text', () => {
  const cases = [
    [/^a/, true],
    [/^a|^b/, true],
    [/^(?:a|b)c/, true],
    [/^a|b/, false],
    [/a|^b/, false],
    [/^[|]a|^\|b/, true],
    [/^(a|(b|c))|^d/, true],
    [/^a/g, false],
    [/^a/m, false],
    [/^a/y, false],
    [/(?:^a)/, false],
    [/^a[^)|(]|^b/, true],
  ];
  for (const [pattern, anchored] of cases) assert.equal(isAnchoredAtStart(pattern), anchored, String(pattern));
});

test('every anchored rule of the reader matches as before once sticky, on every suffix of the samples', () => {
  const { block, inline } = Lexer.rules;
  let compared = 0;
  for (const rules of [...Object.values(block), ...Object.values(inline)]) {
    for (const [name, rule] of Object.entries(rules)) {
      if (!(rule instanceof RegExp) || !isAnchoredAtStart(rule)) continue;
      const sticky = stickyAtStart(rule);
      for (const sample of SAMPLES) {
        for (let at = 0; at <= sample.length; at++) {
          const text = sample.slice(at);
          assert.deepEqual(sticky.exec(text), rule.exec(text), `${name} at ${at} of ${JSON.stringify(sample)}`);
          assert.equal(sticky.test(text), rule.test(text));
          compared++;
        }
      }
    }
  }
  assert.ok(compared > 10000, `only ${compared} comparisons`);
});

test('a sticky rule starts each search at the start, whatever it matched before', () => {
  const sticky = stickyAtStart(/^ab|^c/);
  assert.equal(sticky.exec('abab')?.[0], 'ab');
  assert.equal(sticky.exec('cx')?.[0], 'c');
  assert.equal('abc'.replace(sticky, '-'), '-c');
  assert.equal('xab'.search(sticky), -1);
  assert.equal(sticky.test('xab'), false);
});

test('the quick test for a setext heading answers as the full rule does', () => {
  const { tokenizer } = new Lexer({ gfm: true });
  let headings = 0;
  for (const sample of SAMPLES) {
    for (let at = 0; at <= sample.length; at++) {
      const text = sample.slice(at);
      const expected = tokenizer.lheading(text);
      assert.deepEqual(setextHeadingToken.call(tokenizer, text), expected, `at ${at} of ${JSON.stringify(sample)}`);
      if (expected) headings++;
    }
  }
  assert.ok(headings >= 5, `only ${headings} headings among the samples`);
});
