// The stamp a save names the page's text by: the host computes the same
// (tests/unit/conflict_mark_test.cpp, TextStamp).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { textStamp } from '../../web/cards/text-stamp.js';

test('the stamp is FNV-1a of the text as UTF-8, as the host has it', () => {
  const cases = [
    ['', 2166136261],
    ['#', 638357778],
    ['# Groceries\n\n- [ ] milk', 733218609],
    ['café 😀', 3693638546],
  ];
  for (const [text, stamp] of cases) assert.equal(textStamp(text), stamp, JSON.stringify(text));
});

test('a lone surrogate counts as the replacement character it is sent as', () => {
  for (const lone of ['\ud800', '\udc00']) assert.equal(textStamp(`a${lone}b`), textStamp('a\ufffdb'));
  assert.equal(textStamp('\ud83d'), textStamp('\ufffd'), 'a high surrogate at the very end');
});
