// Benchmark of the card editor (not a test): what writing a card of 200 rows
// costs, and how long the editor of a large card takes to build.
//   node tests/web/bench/markdown.bench.mjs [source folder]
// The source folder (default: this tree) holds the web/ folder to measure,
// so an older tree can be measured side by side.
import { build } from 'esbuild';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../support/server.js';
import { startBrowser } from '../support/page.js';

const root = resolve(process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), '../../..'));

async function bundle() {
  const out = mkdtempSync(join(tmpdir(), 'driftpocket-bench-'));
  await build({
    stdin: {
      contents: `import * as editor from './web/editor/index.js'; window.__editor = editor;`,
      resolveDir: root,
    },
    // An older tree measured side by side uses this tree's packages.
    nodePaths: [join(dirname(fileURLToPath(import.meta.url)), '../../../node_modules')],
    outfile: join(out, 'bench.js'),
    bundle: true,
    format: 'esm',
    logLevel: 'warning',
  });
  writeFileSync(join(out, 'bench.html'), '<!doctype html><body><script type="module" src="bench.js"></script>');
  return out;
}

// In the page: medians of writing a 200-row task card untouched, after one
// task was ticked, and of a 200-paragraph note after one paragraph changed.
function writeCosts() {
  const rows = Array.from({ length: 200 }, (_, index) => `- [${index % 3 ? ' ' : 'x'}] row ${index}: call **Ann** re [docs](https://x.test/${index}) & R&D_${index}`);
  const paragraphs = Array.from({ length: 200 }, (_, index) => `Paragraph ${index} with *some* text, a_b & 2*3 and https://x.test/${index}`);
  const median = (list) => list.sort((a, b) => a - b)[list.length >> 1];
  const measure = (kind, body, change) => {
    const element = document.body.appendChild(document.createElement('div'));
    const built = window.__editor.createCardEditor(element, kind, body, { onChange() {} });
    const untouched = [];
    const changed = [];
    for (let run = 0; run < 30; run++) {
      let start = performance.now();
      built.getMarkdown();
      untouched.push(performance.now() - start);
      change(built, run);
      start = performance.now();
      built.getMarkdown();
      changed.push(performance.now() - start);
    }
    built.destroy();
    element.remove();
    return { untouched: median(untouched), changed: median(changed) };
  };
  const tick = (built, run) => {
    let found = null;
    built.state.doc.descendants((node, pos) => {
      if (found === null && node.type.name === 'taskItem') found = { node, pos };
    });
    built.view.dispatch(built.state.tr.setNodeMarkup(found.pos, undefined, { checked: run % 2 === 0 }));
  };
  const type = (built) => built.view.dispatch(built.state.tr.insertText('x', 2));
  return { tasks: measure('tasks', rows.join('\n'), tick), note: measure('note', paragraphs.join('\n\n'), type) };
}

// In the page: the time to build the editor of a pasted log of `bytes`, laid
// out, median of `runs`.
function buildTime([bytes, runs]) {
  const line = (index) => `2026-12-15 10:00:${String(index % 60).padStart(2, '0')} INFO worker ${index} handled /api/items?id=${index} in 12ms`;
  const lines = [];
  for (let size = 0; size < bytes; size += lines.at(-1).length + 3) lines.push(line(lines.length));
  const body = lines.join('  \n');
  const times = [];
  for (let run = 0; run < runs; run++) {
    const element = document.body.appendChild(document.createElement('div'));
    const start = performance.now();
    const built = window.__editor.createCardEditor(element, 'note', body, { onChange() {} });
    void element.offsetHeight;
    times.push(performance.now() - start);
    built.destroy();
    element.remove();
  }
  return times.sort((a, b) => a - b)[runs >> 1];
}

const served = await serve(await bundle());
const { browser, close } = await startBrowser();
try {
  const page = await browser.newPage();
  await page.goto(`${served.url}bench.html`);
  await page.waitForFunction(() => window.__editor);
  const { tasks, note } = await page.evaluate(writeCosts);
  console.log(`200-row task card: write ${tasks.untouched.toFixed(2)} ms untouched, ${tasks.changed.toFixed(2)} ms after a tick (medians)`);
  console.log(`200-paragraph note: write ${note.untouched.toFixed(2)} ms untouched, ${note.changed.toFixed(2)} ms after typing (medians)`);
  for (const [bytes, runs] of [[250_000, 3], [1_000_000, 3], [5_000_000, 1]]) {
    const time = await page.evaluate(buildTime, [bytes, runs]);
    console.log(`${bytes / 1e6} MB pasted log: editor built and laid out in ${time.toFixed(0)} ms`);
  }
} finally {
  await close();
  await served.close();
}
