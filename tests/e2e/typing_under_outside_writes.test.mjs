// The user types into a card with real X key presses while another program
// rewrites that card's file about three times a second, in the three ways
// programs write (in place, by renaming a temporary file over it, deleting
// and creating it anew). Every typed word ends in the editor and in the
// file, and every outside version that one of the program's saves replaced
// is kept in some card file.
//
//   DRIFTPOCKET_TYPING_SECONDS  how long the writer runs (20 by default)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { activatePanel, panelWindow, pointerOverPanel, startDesktop, startProgram, waitFor } from './desktop.mjs';
import { cardFiles } from './machines.mjs';

const SECONDS = Number(process.env.DRIFTPOCKET_TYPING_SECONDS ?? 20);
const WRITES_PER_SECOND = 3;
const CARDS = 50;

const allCardTexts = async (notes) => Object.values(await cardFiles(notes));

// Runs the outside writer; answers its reports once it has ended.
function runWriter(file, count, interval) {
  const writer = spawn(process.execPath, [new URL('./support/outside_writer.mjs', import.meta.url).pathname, file, count, interval, 'w'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let output = '';
  writer.stdout.on('data', (chunk) => (output += chunk));
  const done = new Promise((resolve, reject) => {
    writer.on('error', reject);
    writer.on('exit', (code) => (code === 0 ? resolve(output.trim().split('\n').map((line) => JSON.parse(line))) : reject(new Error(`writer ended with ${code}`))));
  });
  return { done, running: () => writer.exitCode === null };
}

describe('typing while another program rewrites the card', () => {
  let desktop;
  let app;
  let notes;
  let file;

  before(async () => {
    desktop = await startDesktop();
    notes = join(desktop.dataFolder, 'notes');
    const today = join(notes, 'today');
    await mkdir(today, { recursive: true });
    file = join(today, 'target.md');
    await writeFile(file, '# Target\n\nmine');
    const others = Array.from({ length: CARDS - 1 }, (_, i) => `card-${i}`);
    for (const [i, id] of others.entries()) await writeFile(join(today, `${id}.md`), `# Card ${i}\n\nbody of card ${i}\n`);
    // The card in the middle of the board.
    const order = [...others.slice(0, CARDS / 2), 'target', ...others.slice(CARDS / 2)];
    await writeFile(join(desktop.dataFolder, 'order.json'), JSON.stringify({ today: order, someday: [] }));
    app = await startProgram(desktop);
    await waitFor(() => app.driver.executeScript(`return document.body.dataset.board === 'ready'`), { message: 'the board' });
    await activatePanel(desktop);
    await waitFor(() => app.driver.executeScript('return document.hasFocus()'), { message: 'the page to have the focus' });
    await waitFor(() => app.driver.executeScript(`return document.getAnimations().every((a) => a.playState !== 'running')`),
      { message: 'the show to end' });
    await pointerOverPanel(desktop);
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  // The editor's text of the target card.
  const editorText = () =>
    app.driver.executeScript(`return document.querySelector('[data-id="target"] .ProseMirror')?.textContent ?? ''`);

  test(`words typed for ${SECONDS} s while the file is rewritten ${WRITES_PER_SECOND} times a second`, async () => {
    const { driver } = app;
    // A real click at the end of the body's text puts the caret there.
    await driver.executeScript(`document.querySelector('[data-id="target"]').scrollIntoView({ block: 'center' })`);
    const at = await waitFor(() => driver.executeScript(`
      const paragraph = document.querySelector('[data-id="target"] .ProseMirror[contenteditable="true"] p');
      if (!paragraph) return null;
      const box = paragraph.getBoundingClientRect();
      return { x: box.right - 2, y: box.top + box.height / 2 };`), { message: 'the card\'s editor' });
    const panel = await panelWindow(desktop);
    await desktop.x('xdotool', 'mousemove', '--sync', Math.round(panel.x + at.x), Math.round(panel.y + at.y));
    await desktop.x('xdotool', 'click', '1', 'key', 'ctrl+End');
    await waitFor(() => driver.executeScript(`return document.activeElement?.closest('[data-id="target"]') !== null`),
      { message: 'the caret in the card' });

    const writer = runWriter(file, SECONDS * WRITES_PER_SECOND, Math.round(1000 / WRITES_PER_SECOND));
    const words = [];
    while (writer.running()) {
      const word = `k${words.length}q`;
      await desktop.x('xdotool', 'type', '--delay', '30', ` ${word}`);
      words.push(word);
    }
    const versions = await writer.done;

    // Every word reaches the editor and, once the program has settled, the file.
    const inEditor = (text) => words.filter((word) => text.includes(` ${word}`));
    const typed = Date.now();
    const shown = await waitFor(async () => {
      const text = await editorText();
      return inEditor(text).length === words.length && text;
    }, { timeout: 30000, message: 'every word in the editor' }).catch(() => editorText());
    const behind = Date.now() - typed;
    const cards = await driver.executeScript(`return document.querySelectorAll('#cards article.card').length`);
    const saved = await waitFor(async () => {
      const text = await readFile(file, 'utf8').catch(() => '');
      return inEditor(text).length === words.length && text;
    }, { timeout: 30000, message: 'every word in the file' }).catch(() => readFile(file, 'utf8').catch(() => ''));

    // Outside versions that a save of the program replaced, and the last one,
    // are each in some card file.
    // (A version the page kept is written as the page writes cards: its
    // line, not its bytes, is the version.)
    const mustStay = versions.filter((version) => version.displaced !== false).map((version) => version.text.split('\n')[2]);
    const keptIn = (texts) => mustStay.filter((line) => texts.some((text) => text.split('\n').includes(line)));
    const texts = await waitFor(async () => {
      const all = await allCardTexts(notes);
      return keptIn(all).length === mustStay.length && all;
    }, { timeout: 10000, message: 'the outside versions kept' }).catch(() => allCardTexts(notes));
    const kept = keptIn(texts);
    const lost = mustStay.filter((line) => !kept.includes(line));

    console.log(`typed ${words.length} words: ${inEditor(shown).length} in the editor (all there ${behind} ms after the last key), ` +
      `${inEditor(saved).length} in the file; ${cards} cards on the board; ` +
      `${versions.length} outside versions, ${mustStay.length - 1} replaced by the program's saves, ${lost.length} of those lost`);
    assert.equal(await driver.executeScript(`return document.activeElement?.closest('[data-id="target"]') !== null`), true,
      'the card kept the focus');
    assert.deepEqual(words.filter((word) => !inEditor(shown).includes(word)), [], 'words missing from the editor');
    assert.deepEqual(words.filter((word) => !inEditor(saved).includes(word)), [], 'words missing from the file');
    assert.deepEqual(lost, [], 'outside versions lost');
  });
});
