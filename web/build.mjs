// Bundles the page into one folder: index.html, app.js (every module and
// dependency, as one ES module) and styles.css.
//   node web/build.mjs <output folder>
import { build } from 'esbuild';
import { copyFile, mkdir, rm } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const webDir = dirname(fileURLToPath(import.meta.url));
const outDir = resolve(process.argv[2] ?? join(webDir, 'dist'));

await rm(outDir, { recursive: true, force: true });
await mkdir(outDir, { recursive: true });
await build({
  entryPoints: [join(webDir, 'main.js')],
  outfile: join(outDir, 'app.js'),
  bundle: true,
  format: 'esm',
  target: 'es2022',
  minify: true,
  legalComments: 'none',
  logLevel: 'warning',
});
await copyFile(join(webDir, 'index.html'), join(outDir, 'index.html'));
await copyFile(join(webDir, 'styles.css'), join(outDir, 'styles.css'));
