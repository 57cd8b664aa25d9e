// Screenshots read as pixels (through ImageMagick), and what the desktop
// tests look for in them.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);

// { width, height, pixel(x, y) → [r, g, b] } of an image file.
export async function readImage(path) {
  const size = (await run('identify', ['-format', '%w %h', path])).stdout.trim().split(' ').map(Number);
  const { stdout } = await run('convert', [path, '-depth', '8', 'rgb:-'], { encoding: 'buffer', maxBuffer: 64 << 20 });
  const [width, height] = size;
  return {
    width,
    height,
    pixel(x, y) {
      const at = (y * width + x) * 3;
      return [stdout[at], stdout[at + 1], stdout[at + 2]];
    },
  };
}

const near = (a, b, tolerance) => a.every((value, i) => Math.abs(value - b[i]) <= tolerance);

// The smallest rectangle holding every pixel of the colour (within a
// tolerance), or null when there is none.
export function boundsOf(image, colour, tolerance = 2) {
  let left = Infinity;
  let top = Infinity;
  let right = -1;
  let bottom = -1;
  for (let y = 0; y < image.height; y++)
    for (let x = 0; x < image.width; x++)
      if (near(image.pixel(x, y), colour, tolerance)) {
        left = Math.min(left, x);
        right = Math.max(right, x);
        top = Math.min(top, y);
        bottom = Math.max(bottom, y);
      }
  return right < 0 ? null : { x: left, y: top, width: right - left + 1, height: bottom - top + 1 };
}

// The pixmaps of a status item's IconPixmap as gdbus prints it (an array of
// (width, height, ARGB bytes)): [{ width, height, argb }].
export function parsePixmaps(text) {
  return [...text.matchAll(/\((\d+), (\d+), \[(?:byte )?([^\]]*)\]\)/g)].map(([, width, height, bytes]) => ({
    width: Number(width),
    height: Number(height),
    argb: Uint8Array.from(bytes.split(',').map((b) => Number(b.trim()))),
  }));
}

// Where a strip of a screenshot shows a pixmap drawn pixel for pixel over
// the strip's background (each row's colour at its left end): the top-left
// of the first place, or null.
export function findPixmap(image, { width, height, argb }, strip, tolerance = 12) {
  const over = (background, i, j) => {
    const at = 4 * (j * width + i);
    const alpha = argb[at] / 255;
    return [1, 2, 3].map((c, k) => Math.round(alpha * argb[at + c] + (1 - alpha) * background[k]));
  };
  for (let y = strip.y; y + height <= strip.y + strip.height; y++) {
    const backgrounds = Array.from({ length: height }, (_, j) => image.pixel(strip.x, y + j));
    for (let x = strip.x; x + width <= strip.x + strip.width; x++) {
      let same = true;
      for (let j = 0; same && j < height; j++)
        for (let i = 0; same && i < width; i++) same = near(image.pixel(x + i, y + j), over(backgrounds[j], i, j), tolerance);
      if (same) return { x, y, width, height };
    }
  }
  return null;
}

// Where two screenshots of one strip of the screen differ: the runs of
// columns with changed pixels, left to right, each with the rows it spans.
export function changedRuns(before, after, { x, y, width, height }, { gap = 4, tolerance = 16 } = {}) {
  const runs = [];
  let current = null;
  let quiet = 0;
  for (let i = x; i < x + width; i++) {
    let top = Infinity;
    let bottom = -1;
    for (let j = y; j < y + height; j++)
      if (!near(before.pixel(i, j), after.pixel(i, j), tolerance)) {
        top = Math.min(top, j);
        bottom = Math.max(bottom, j);
      }
    if (bottom < 0) {
      if (current && ++quiet > gap) current = null;
      continue;
    }
    quiet = 0;
    if (!current) runs.push((current = { x: i, y: top, width: 0, height: 0, bottom }));
    current.width = i - current.x + 1;
    current.y = Math.min(current.y, top);
    current.bottom = Math.max(current.bottom, bottom);
    current.height = current.bottom - current.y + 1;
  }
  return runs.map(({ bottom, ...run }) => run);
}
