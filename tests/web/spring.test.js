import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Spring, STIFFNESS, dampingFor } from '../../web/spring.js';

// A clock whose frames the test fires by hand, at a chosen frame interval.
function manualClock() {
  let time = 0;
  let pending = null;
  return {
    now: () => time,
    frame: (fn) => { pending = fn; },
    tick(ms) {
      time += ms;
      const fn = pending;
      pending = null;
      fn?.(time);
      return fn !== null;
    },
    get idle() { return pending === null; },
  };
}

function recordingSpring(initial, { reduced = false } = {}) {
  const clock = manualClock();
  const applied = [];
  const settled = [];
  const spring = new Spring(initial, (v) => applied.push(v), (v) => settled.push(v), { clock, reduced: () => reduced });
  return { spring, clock, applied, settled };
}

const zetaOf = (damping) => damping / (2 * Math.sqrt(STIFFNESS));

test('damping per distance', () => {
  const cases = [
    { distance: 400, zeta: 0.5912, damping: 26.96 },
    { distance: 1200, zeta: 0.5912, damping: 26.96 },
    { distance: 3.9, zeta: 1, damping: 45.61 },
    { distance: 0, zeta: 1, damping: 45.61 },
    { distance: 200, zeta: 0.6901, damping: 31.47 },
  ];
  for (const c of cases) {
    const d = dampingFor(c.distance);
    assert.ok(Math.abs(d - c.damping) < 0.01, `${c.distance} px: damping ${d}`);
    assert.ok(Math.abs(zetaOf(d) - c.zeta) < 0.001, `${c.distance} px: zeta ${zetaOf(d)}`);
  }
});

test('a 400 px throw overshoots by about 10 % and settles exactly on the target', () => {
  // Fine frames follow the continuous motion closely; display frames of
  // 16 ms lose a little of the overshoot to the integration step.
  for (const { frame, low, high } of [{ frame: 1, low: 437, high: 441 }, { frame: 16, low: 415, high: 441 }]) {
    const { spring, clock, applied, settled } = recordingSpring(0);
    spring.bounce(400);
    spring.set(400, true);
    assert.equal(spring.moving, true);
    assert.equal(applied.length, 0, 'the loop applies values frame by frame');
    let elapsed = 0;
    while (clock.tick(frame) && elapsed < 10000) elapsed += frame;
    const peak = Math.max(...applied);
    assert.ok(peak > low && peak < high, `${frame} ms frames: peak ${peak}`);
    assert.deepEqual(settled, [400]);
    assert.equal(applied.at(-1), 400);
    assert.equal(spring.moving, false);
    assert.equal(spring.velocity, 0);
    assert.ok(elapsed < 2000, `settles within two seconds (${elapsed} ms)`);
  }
});

test('a short nudge is critically damped and never passes its target', () => {
  const { spring, clock, applied, settled } = recordingSpring(100);
  spring.bounce(3);
  spring.set(103, true);
  while (clock.tick(16));
  assert.ok(Math.max(...applied) <= 103);
  assert.deepEqual(settled, [103]);
});

test('a stalled frame advances the spring by at most 32 ms', () => {
  const a = recordingSpring(0);
  const b = recordingSpring(0);
  for (const s of [a, b]) s.spring.set(300, true);
  a.clock.tick(32);
  b.clock.tick(5000);
  assert.equal(a.applied[0], b.applied[0]);
  assert.ok(b.applied[0] < 300);
});

test('a new target while moving redirects the loop and keeps the velocity', () => {
  const { spring, clock, applied, settled } = recordingSpring(0);
  spring.set(200, true);
  for (let i = 0; i < 5; i++) clock.tick(16);
  const velocity = spring.velocity;
  assert.ok(velocity > 0);
  spring.set(-100, true);
  assert.equal(spring.velocity, velocity);
  clock.tick(16);
  while (clock.tick(16));
  assert.deepEqual(settled, [-100]);
  assert.ok(Math.max(...applied) > 0, 'it kept moving forward before turning');
});

test('without animation or with reduced motion the value jumps', () => {
  const cases = [
    { name: 'set without animation', reduced: false, run: (s) => s.set(50, false), applied: [50], settled: [] },
    { name: 'set with reduced motion', reduced: true, run: (s) => s.set(50, true), applied: [50], settled: [] },
    { name: 'finish at a new target', reduced: false, run: (s) => s.finish(70), applied: [70], settled: [70] },
    { name: 'set then finish with reduced motion', reduced: true, run: (s) => { s.set(40, true); s.finish(); }, applied: [40, 40], settled: [40] },
  ];
  for (const c of cases) {
    const { spring, clock, applied, settled } = recordingSpring(0, { reduced: c.reduced });
    c.run(spring);
    assert.equal(spring.moving, false, c.name);
    assert.ok(clock.idle, `${c.name}: no frame requested`);
    assert.deepEqual(applied, c.applied, c.name);
    assert.deepEqual(settled, c.settled, c.name);
    assert.equal(spring.goal, c.applied.at(-1), c.name);
  }
});

test('finish while moving lets the loop settle on the new target', () => {
  const { spring, clock, settled } = recordingSpring(0);
  spring.set(100, true);
  clock.tick(16);
  spring.finish(120);
  assert.deepEqual(settled, []);
  while (clock.tick(16));
  assert.deepEqual(settled, [120]);
});
