// A damped spring that moves one number towards a target on animation frames.
// The panel uses two: the bar's vertical position and the panel's horizontal
// offset. Every spring has the same stiffness; the damping is chosen per
// movement so that long throws overshoot a little and short nudges do not.
import { reducedMotion } from './motion.js';

export const STIFFNESS = 520;
const CRITICAL = 2 * Math.sqrt(STIFFNESS);
const MAX_STEP = 0.032; // seconds: a stalled frame never makes the spring jump
const REST_DISTANCE = 0.3;
const REST_SPEED = 6;

// Damping for a movement over `distance` px: about 10 % overshoot from 400 px
// on, fading to none (critical damping) for very short movements.
export function dampingFor(distance) {
  const overshoot = 0.1 * Math.min(1, distance / 400);
  if (overshoot < 0.001) return CRITICAL;
  const o = Math.max(overshoot, 0.0001);
  const zeta = -Math.log(o) / Math.sqrt(Math.PI ** 2 + Math.log(o) ** 2);
  return 2 * zeta * Math.sqrt(STIFFNESS);
}

const browserClock = {
  frame: (fn) => requestAnimationFrame(fn),
  now: () => performance.now(),
};

export class Spring {
  // `clock` and `reduced` are for tests; the page uses animation frames and
  // the user's reduced-motion preference.
  constructor(initial, apply, settled, { clock = browserClock, reduced = reducedMotion } = {}) {
    this.apply = apply;
    this.settled = settled;
    this.value = initial;
    this.target = initial;
    this.velocity = 0;
    this.running = false;
    this.last = 0;
    this.damping = CRITICAL;
    this.clock = clock;
    this.reduced = reduced;
  }

  get goal() { return this.target; }
  get moving() { return this.running; }

  bounce(distance) {
    this.damping = dampingFor(distance);
  }

  set(target, animate) {
    this.target = target;
    if (animate && !this.reduced()) this.run();
    if (!this.running) {
      this.value = target;
      this.apply(target);
    }
  }

  finish(target = this.target) {
    this.target = target;
    if (!this.running) {
      this.value = target;
      this.apply(target);
      this.settled(target);
    }
  }

  run() {
    if (this.running) return;
    this.running = true;
    this.last = this.clock.now();
    this.clock.frame((t) => this.step(t));
  }

  step(time) {
    const dt = Math.min(MAX_STEP, Math.max(0, (time - this.last) / 1000));
    this.last = time;
    this.velocity += (-STIFFNESS * (this.value - this.target) - this.damping * this.velocity) * dt;
    this.value += this.velocity * dt;
    if (Math.abs(this.value - this.target) < REST_DISTANCE && Math.abs(this.velocity) < REST_SPEED) {
      this.value = this.target;
      this.velocity = 0;
      this.running = false;
      this.apply(this.value);
      this.settled(this.value);
      return;
    }
    this.apply(this.value);
    this.clock.frame((t) => this.step(t));
  }
}
