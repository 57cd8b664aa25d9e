// Shared animation settings of the page. Every animation is skipped, and its
// end state applied at once, while the user prefers reduced motion.

const query = typeof matchMedia === 'function' ? matchMedia('(prefers-reduced-motion: reduce)') : null;

export const reducedMotion = () => query?.matches ?? false;

export const easing = {
  standard: 'cubic-bezier(0.2, 0.8, 0.2, 1)',
  exit: 'cubic-bezier(0.5, 0, 0.75, 0)',
};
