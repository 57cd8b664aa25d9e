// Other programs' changes to the notes folder reach the page of the real
// program as `notes-changed`; the host's own writes do not, and a save never
// overwrites a change it has not seen.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFile, mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { call, recordEvents, recordedEvents, startDesktop, startProgram, waitFor } from './desktop.mjs';

const card = { id: 'watched-card', content: '# Watched\n\nfirst line\n' };

describe('notes folder watch', () => {
  let desktop;
  let app;
  let today;

  before(async () => {
    desktop = await startDesktop();
    today = join(desktop.dataFolder, 'notes', 'today');
    await mkdir(today, { recursive: true });
    await writeFile(join(today, `${card.id}.md`), card.content);
    app = await startProgram(desktop);
    // The page does not see the announcements, so it never lists the cards
    // again: these tests stand in for a page that has not taken a change.
    await recordEvents(app.driver, ['notes-changed']);
    const listed = await call(app.driver, 'list_notes');
    assert.deepEqual(listed.value.map(({ id }) => id), [card.id]);
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  const announcements = async () =>
    (await recordedEvents(app.driver)).filter(({ event }) => event === 'notes-changed');

  test('an outside append is announced within a second; own saves are not', async () => {
    const { driver } = app;
    assert.ok('value' in (await call(driver, 'save_note', { id: card.id, list: 'today', content: card.content })));
    // Longer than the host gathers changes for: an announcement of the own save would be here by now.
    await new Promise((resolve) => setTimeout(resolve, 600));
    assert.equal((await announcements()).length, 0);

    const written = Date.now();
    await appendFile(join(today, `${card.id}.md`), 'appended elsewhere\n');
    const [event] = await waitFor(async () => {
      const events = await announcements();
      return events.length > 0 && events;
    }, { timeout: 1000, message: 'notes-changed after an outside append' });
    assert.equal(event.payload, null);
    console.log(`outside write to notes-changed: ${Date.now() - written} ms`);
  });

  test('a save over an unseen outside edit keeps both texts', async () => {
    const { driver } = app;
    const before = (await announcements()).length;
    const saved = await call(driver, 'save_note', { id: card.id, list: 'today', content: '# Watched\n\ntyped\n' });
    assert.equal(typeof saved.value, 'number');
    const texts = await Promise.all((await readdir(today)).map((name) => readFile(join(today, name), 'utf8')));
    // The outside version stays as a card of its own, marked as another version of this one.
    const kept = texts.find((text) => text !== '# Watched\n\ntyped\n');
    assert.equal(texts.length, 2);
    assert.match(kept, new RegExp(`^---\\nconflict-of: ${card.id}\\nconflict-at: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\n---\\n# Watched\\n\\nfirst line\\nappended elsewhere\\n$`));
    await waitFor(async () => (await announcements()).length > before, { message: 'notes-changed after the kept copy' });
  });

  test('a sync tool conflict copy becomes a card of its own', async () => {
    const { driver } = app;
    const before = (await announcements()).length;
    const copy = `${card.id}.sync-conflict-20240102-150405-ABCDEF7.md`;
    await writeFile(join(today, copy), '# From the laptop\n');
    await waitFor(async () => (await announcements()).length > before, { message: 'notes-changed after a conflict copy' });
    const { value } = await call(driver, 'list_notes');
    const adopted = value.find(({ content }) => content.endsWith('---\n# From the laptop\n'));
    assert.ok(adopted, 'the conflict copy is listed');
    // Named after the copy's file name, so every machine adopts it under the same id.
    assert.match(adopted.id, /^[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.match(adopted.content, new RegExp(`^---\\nconflict-of: ${card.id}\\n`));
    assert.ok(!(await readdir(today)).includes(copy));
  });
});
