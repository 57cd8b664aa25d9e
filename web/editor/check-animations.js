// The small celebration when a task is checked and the wobble when it is
// unchecked. The board plays them; the editor never does on its own.
import { cardColors } from '../card-format.js';

const reducedMotion = () => matchMedia('(prefers-reduced-motion: reduce)').matches;
const darkAppearance = () =>
  document.documentElement.dataset.theme === 'dark' ||
  (document.documentElement.dataset.theme !== 'light' && matchMedia('(prefers-color-scheme: dark)').matches);
const between = (low, high) => low + Math.random() * (high - low);

function sparkColors(colorName) {
  const dark = darkAppearance();
  const tones = cardColors.map((color) => (dark ? color.pastel : color.ink));
  const contrast = dark ? '#ffffff' : '#1d1d22';
  const own = cardColors.find((color) => color.name === colorName);
  if (!own) return [...tones, contrast];
  const tone = dark ? own.pastel : own.ink;
  return [tone, tone, contrast, tone, ...tones];
}

export function celebrateCheck(checkbox, colorName) {
  if (reducedMotion()) return;
  checkbox.animate([{ transform: 'scale(1)' }, { transform: 'scale(1.22)' }, { transform: 'scale(1)' }], {
    duration: 300,
    easing: 'cubic-bezier(0.2, 0.9, 0.3, 1.4)',
  });
  const box = checkbox.getBoundingClientRect();
  const x = box.left + box.width / 2;
  const y = box.top + box.height / 2;
  const colors = sparkColors(colorName);
  for (let k = 0; k < 14; k++) {
    const r = between(3, 5);
    const streak = k % 3 === 0;
    const angle = (k / 14) * 2 * Math.PI + between(-0.25, 0.25);
    const distance = between(18, 30);
    const dx = Math.cos(angle) * distance;
    const dy = Math.sin(angle) * distance;
    const spark = document.createElement('span');
    spark.className = 'spark';
    const width = streak ? 2 * r : r;
    const height = streak ? 2 : r;
    Object.assign(spark.style, {
      position: 'fixed',
      left: `${x - width / 2}px`,
      top: `${y - height / 2}px`,
      width: `${width}px`,
      height: `${height}px`,
      borderRadius: streak ? '1px' : '50%',
      background: colors[k % colors.length],
      pointerEvents: 'none',
    });
    document.body.append(spark);
    const rotate = `rotate(${(angle * 180) / Math.PI}deg)`;
    spark
      .animate(
        [
          { transform: `translate(0, 0) ${rotate} scale(0.4)`, opacity: 0.95 },
          { transform: `translate(${0.7 * dx}px, ${0.7 * dy}px) ${rotate} scale(1)`, opacity: 0.95, offset: 0.45 },
          { transform: `translate(${dx}px, ${dy + 5}px) ${rotate} scale(0.2)`, opacity: 0 },
        ],
        { duration: between(500, 700), easing: 'cubic-bezier(0.15, 0.7, 0.3, 1)' },
      )
      .finished.then(() => spark.remove(), () => spark.remove());
  }
}

export function shakeUncheck(checkbox) {
  if (reducedMotion()) return;
  checkbox.animate(
    [{ transform: 'scale(1)' }, { transform: 'scale(0.8)' }, { transform: 'scale(1.08)' }, { transform: 'scale(1)' }],
    { duration: 360, easing: 'ease-out' },
  );
  const row = checkbox.closest('li');
  const text = row && [...row.children].find((child) => child.matches('div, p'));
  text?.animate(
    [
      { transform: 'none', opacity: 0.45, filter: 'blur(0.5px)' },
      { transform: 'translateX(-4px) rotate(-1.2deg) scale(1.02)', offset: 0.15 },
      { transform: 'translateX(4px) rotate(1.2deg) scale(1.04)', opacity: 0.8, filter: 'none', offset: 0.32 },
      { transform: 'translateX(-3px) rotate(-0.8deg) scale(1.03)', offset: 0.5 },
      { transform: 'translateX(2px) rotate(0.4deg) scale(1.01)', offset: 0.68 },
      { transform: 'translateX(-1px)', offset: 0.84 },
      { transform: 'none', opacity: 1, filter: 'none' },
    ].map((frame) => ({ ...frame, transformOrigin: 'left center' })),
    { duration: 620, easing: 'ease-out' },
  );
}
