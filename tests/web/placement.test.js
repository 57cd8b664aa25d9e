import { test } from 'node:test';
import assert from 'node:assert/strict';
import { snap, startTop, shownTop, maxTop, maxOffset } from '../../web/placement.js';

test('dragged values clamp to their range and snap to its ends within 16 px', () => {
  const cases = [
    // value, low, high, expected
    [-10, 0, 1000, 0],      // dragged 10 px right of home: stays home
    [15.9, 0, 1000, 0],
    [16, 0, 1000, 16],
    [500, 0, 1000, 500],
    [984, 0, 1000, 984],
    [984.5, 0, 1000, 1000], // within 16 px of the maximum offset
    [5000, 0, 1000, 1000],
    [20, 8, 744, 8],
    [730, 8, 744, 744],
    [300, 0, 0, 0],         // no room to move at all
  ];
  for (const [value, low, high, expected] of cases) {
    assert.equal(snap(value, low, high), expected, `${value} in [${low}, ${high}]`);
  }
});

test('the stored top of the bar', () => {
  const max = maxTop(800);
  assert.equal(max, 744);
  const cases = [
    [null, 96], ['', 96], ['0', 96], ['abc', 96], ['NaN', 96],
    ['5000', 744], ['3', 8], ['-40', 8], ['200.6', 201], ['120', 120],
  ];
  for (const [stored, expected] of cases) {
    assert.equal(startTop(stored, max), expected, `stored ${stored}`);
  }
});

test('a bouncing bar may overshoot its range by a few pixels', () => {
  const cases = [[-20, 2], [4.4, 4], [760, 750], [500.5, 501]];
  for (const [value, expected] of cases) assert.equal(shownTop(value, 744), expected, `${value}`);
});

test('the largest horizontal offset', () => {
  assert.equal(maxOffset(1920), 1920 - 360 - 16);
  assert.equal(maxOffset(300), 0);
});
