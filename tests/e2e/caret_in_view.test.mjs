// The caret stays in view at the bottom of a long card in the real engine,
// with real X key events: a row added by Enter below the panel's view is
// scrolled to, and a character typed after the panel scrolled away brings
// the caret back (the engine reveals what it types itself).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { pointerOverPanel, startDesktop, startOnOneCard, waitFor } from './desktop.mjs';

const ROWS = Array.from({ length: 60 }, (_, i) => `row ${i}`);

describe('the caret at the bottom of a long card', () => {
  let desktop;
  let app;
  let file;

  before(async () => {
    desktop = await startDesktop();
    ({ app, file } = await startOnOneCard(desktop, 'long', `# Long\n\n${ROWS.map((row) => `- [ ] ${row}`).join('\n')}\n`));
    await pointerOverPanel(desktop);
    // The caret at the end of the last row.
    await waitFor(() => app.driver.executeScript(`
      const editor = document.querySelector('[data-id="long"] .ProseMirror[contenteditable="true"]');
      if (!editor) return false;
      editor.focus();
      const range = document.createRange();
      range.selectNodeContents(editor.querySelector('li:last-child p'));
      range.collapse(false);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      return true;`), { message: 'the card\'s editor' });
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  // Where the caret is once the page has drawn the last keys: how far it
  // reaches below the panel's scrolled view, and whether it is in the last
  // row (an empty line's caret has no rectangle; its line stands for it).
  const caret = () =>
    app.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      requestAnimationFrame(() => requestAnimationFrame(() => {
        const selection = getSelection();
        const { focusNode } = selection;
        const line = (focusNode.nodeType === Node.TEXT_NODE ? focusNode.parentElement : focusNode).closest('p');
        const row = line.closest('li');
        const box = selection.getRangeAt(0).getBoundingClientRect();
        const bottom = box.height ? box.bottom : line.getBoundingClientRect().bottom;
        done({
          below: bottom - document.querySelector('#app').getBoundingClientRect().bottom,
          last: row === row.parentElement.lastElementChild,
          text: line.textContent,
        });
      }));`);
  const scrollLastRowToBottom = () =>
    app.driver.executeScript(`document.querySelector('[data-id="long"] li:last-child').scrollIntoView({ block: 'end' })`);

  test('Enter adds a row below the view and scrolls it into view', async () => {
    await scrollLastRowToBottom();
    await desktop.x('xdotool', 'key', 'Return');
    const shown = await waitFor(async () => {
      const now = await caret();
      return now.last && now.text === '' && now;
    }, { message: 'the caret in a new last row' });
    assert.ok(shown.below <= 1, `the new row ends ${shown.below} px below the view`);
  });

  test('a character typed after the panel scrolled to the top brings the caret back', async () => {
    await scrollLastRowToBottom();
    await app.driver.executeScript(`document.querySelector('#app').scrollTo(0, 0)`);
    assert.ok((await caret()).below > 0, 'the caret is out of view before typing');
    await desktop.x('xdotool', 'type', 'z');
    const shown = await waitFor(async () => {
      const now = await caret();
      return now.text === 'z' && now;
    }, { message: 'the typed character' });
    assert.ok(shown.below <= 1, `the caret ends ${shown.below} px below the view`);
    const saved = await waitFor(async () => {
      const text = await readFile(file, 'utf8');
      return text.includes('z') && text;
    }, { message: 'the card saved' });
    assert.ok(saved.trimEnd().endsWith('- [ ] row 59\n- [ ] z'), saved.slice(-40));
  });
});
