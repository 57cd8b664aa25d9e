// A bare page holding only the card editor and the card format, for tests
// that build many editors without a board: window.__editor (the editor
// module), window.__format (the card format) and window.__card, the steps
// a card's body goes through.
import { build } from 'esbuild';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './server.js';
import { startBrowser } from './page.js';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');

const entry = `
  import * as editor from './web/editor/index.js';
  import * as format from './web/card-format.js';
  import * as escapes from './web/editor/markdown-escapes.js';
  window.__editor = editor;
  window.__format = format;
  const callbacks = { onChange() {}, onBlur() {}, onExitTop() {}, onExitBottom: () => false };
  const open = (kind, body) => editor.createCardEditor(document.createElement('div'), kind, body, callbacks);
  const once = (kind, body, use) => {
    const built = open(kind, body);
    try {
      return use(built);
    } finally {
      built.destroy();
    }
  };
  window.__card = {
    // The body written again by an editor nobody touched.
    untouched: (body) => once(format.detectKind(body), body, (built) => built.getMarkdown()),
    // The body written by the Markdown writer alone, every block as if changed.
    rewritten: (body) =>
      once('note', body, (built) => escapes.settleLeftoverMarks(built.markdown.serialize(built.getJSON()))),
    // Lines typed into an empty note, one paragraph each, as written.
    typed: (lines) =>
      once('note', '', (built) => {
        const { schema } = built.state;
        const paragraphs = lines.map((line) => schema.nodes.paragraph.create(null, line ? schema.text(line) : null));
        built.view.dispatch(built.state.tr.replaceWith(0, built.state.doc.content.size, paragraphs));
        return built.getMarkdown();
      }),
    // What a note shows for a body: its text blocks' texts.
    shown: (body) =>
      once('note', body, (built) => {
        const texts = [];
        built.state.doc.descendants((node) => {
          if (node.isTextblock) texts.push(node.textContent);
          return !node.isTextblock;
        });
        return texts;
      }),
  };
`;

async function editorFolder() {
  const out = mkdtempSync(join(tmpdir(), 'driftpocket-editor-'));
  await build({ stdin: { contents: entry, resolveDir: repo }, outfile: join(out, 'editor.js'), bundle: true, format: 'esm', logLevel: 'warning' });
  writeFileSync(join(out, 'editor.html'), '<!doctype html><body><script type="module" src="editor.js"></script>');
  return out;
}

let served;
export async function openEditorPage() {
  const { browser } = await startBrowser();
  served ??= await serve(await editorFolder());
  const context = await browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(`${served.url}editor.html`);
  await page.waitForFunction(() => window.__editor);
  page.errors = errors;
  page.closeAll = () => context.close();
  return page;
}

export async function closeEditorPages() {
  await served?.close();
  served = undefined;
}
