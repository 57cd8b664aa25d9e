// Shared animation settings of the page. Every animation is skipped, and its
// end state applied at once, while the user prefers reduced motion.

const query = typeof matchMedia === 'function' ? matchMedia('(prefers-reduced-motion: reduce)') : null;

export const reducedMotion = () => query?.matches ?? false;

export const easing = {
  standard: 'cubic-bezier(0.2, 0.8, 0.2, 1)',
  exit: 'cubic-bezier(0.5, 0, 0.75, 0)',
};

// WebKit keeps memory for every Animation object it has run, so animations
// that play again and again (the panel's show and hide, the list switch) each
// keep one object per element and replay it instead of making a new one.
// `keyframes` names the animation: pass the same array each time. The timing
// (delay and the like) may differ from play to play.
const kept = new WeakMap(); // element → [{ keyframes, pseudoElement, animation }]
const FRESH_TIMING = {
  delay: 0, endDelay: 0, fill: 'auto', iterationStart: 0, iterations: 1,
  duration: 'auto', direction: 'normal', easing: 'linear',
};

export function replay(element, keyframes, options) {
  const pseudoElement = options.pseudoElement ?? null;
  let entries = kept.get(element);
  if (!entries) kept.set(element, (entries = []));
  const entry = entries.find((e) => e.keyframes === keyframes && e.pseudoElement === pseudoElement);
  if (!entry) {
    const animation = element.animate(keyframes, options);
    entries.push({ keyframes, pseudoElement, animation });
    return animation;
  }
  const { animation } = entry;
  animation.cancel();
  animation.effect.updateTiming({ ...FRESH_TIMING, ...options });
  animation.play();
  return animation;
}
