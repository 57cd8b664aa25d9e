// A seeded source of random choices (SplitMix32), so that a schedule is made
// again from its seed.
export function randomSource(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x9e3779b9) >>> 0;
    let z = state;
    z = Math.imul(z ^ (z >>> 16), 0x85ebca6b) >>> 0;
    z = Math.imul(z ^ (z >>> 13), 0xc2b2ae35) >>> 0;
    return ((z ^ (z >>> 16)) >>> 0) / 2 ** 32;
  };
  const random = {
    next,
    below: (n) => Math.floor(next() * n),
    chance: (p) => next() < p,
    pick: (items) => items[random.below(items.length)],
    // One of the keys of { key: weight }, in proportion to its weight.
    weighted(weights) {
      const entries = Object.entries(weights).filter(([, weight]) => weight > 0);
      let roll = next() * entries.reduce((sum, [, weight]) => sum + weight, 0);
      for (const [key, weight] of entries) if ((roll -= weight) < 0) return key;
      return entries.at(-1)[0];
    },
    // A UUID text made from this source, in the page's form.
    uuid() {
      const hex = Array.from({ length: 32 }, () => random.below(16).toString(16));
      hex[12] = '4';
      hex[16] = (8 + random.below(4)).toString(16);
      const text = hex.join('');
      return `${text.slice(0, 8)}-${text.slice(8, 12)}-${text.slice(12, 16)}-${text.slice(16, 20)}-${text.slice(20)}`;
    },
  };
  return random;
}
