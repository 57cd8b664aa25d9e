// Keys typed the instant after a click into a card act at the caret the
// click made: real X pointer and key events, the click and the keys sent in
// one xdotool command so that nothing waits between them.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { panelWindow, startDesktop, startOnOneCard, waitFor } from './desktop.mjs';

const ROWS = ['buy fresh milk today', 'call the plumber soon', 'water the plants'];

describe('keys right after a click', () => {
  let desktop;
  let app;
  let file;

  before(async () => {
    desktop = await startDesktop();
    ({ app, file } = await startOnOneCard(desktop, 'chores', `# Chores\n\n${ROWS.map((row) => `- [ ] ${row}`).join('\n')}\n`));
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  // The screen point in the middle of `word` in task row `row`.
  async function pointOn(row, word) {
    const panel = await panelWindow(desktop);
    const at = await app.driver.executeScript(`
      const [row, word] = arguments;
      const text = document.querySelectorAll('[data-id="chores"] li[data-checked] p')[row].firstChild;
      const range = document.createRange();
      const start = text.data.indexOf(word);
      range.setStart(text, start);
      range.setEnd(text, start + word.length);
      const box = range.getBoundingClientRect();
      return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`, row, word);
    return { x: Math.round(panel.x + at.x), y: Math.round(panel.y + at.y) };
  }

  const cases = [
    { row: 0, word: 'milk', keys: ['Home'], typed: 'A ', expected: 'A buy fresh milk today' },
    { row: 1, word: 'plumber', keys: ['End'], typed: ' now', expected: 'call the plumber soon now' },
    { row: 2, word: 'plants', keys: ['Home'], typed: 'B ', expected: 'B water the plants' },
  ];
  for (const { row, word, keys, typed, expected } of cases) {
    test(`a click on "${word}" then ${keys.join('+')} at once types at that row's ${keys[0] === 'Home' ? 'start' : 'end'}`, async () => {
      const { x, y } = await pointOn(row, word);
      // The pointer comes to rest on the word, as a hand's does before it clicks.
      await desktop.x('xdotool', 'mousemove', '--sync', x, y);
      await waitFor(() => app.driver.executeScript(`return document.querySelector('[data-id="chores"]').matches(':hover')`),
        { message: 'the pointer over the card' });
      await desktop.x('xdotool', 'click', '1', ...keys.flatMap((key) => ['key', key]), 'type', typed);
      const written = await waitFor(async () => {
        const text = await readFile(file, 'utf8');
        return text.includes(expected) && text;
      }, { message: `"${expected}" saved`, timeout: 10000 });
      assert.ok(written.split('\n').includes(`- [ ] ${expected}`), written);
    });
  }
});
