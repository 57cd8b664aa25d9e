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

// The pixels of a rectangle that are neither of two colours: a pattern of
// the two drawn pixel for pixel shows none; one scaled on its way to the
// screen shows its blend at every edge.
export function blendedPixels(image, { x, y, width, height }, colours, tolerance = 8) {
  let count = 0;
  for (let j = y; j < y + height; j++)
    for (let i = x; i < x + width; i++) {
      const pixel = image.pixel(i, j);
      if (!colours.some((colour) => near(pixel, colour, tolerance))) count++;
    }
  return count;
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
