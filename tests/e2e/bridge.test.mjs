// The embedded page under its security policy, and the command bridge and
// events between the page and the real host.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { BRIDGE_ERROR_TEXT, call, recordEvents, recordedEvents, startDesktop, startProgram, waitFor } from './desktop.mjs';

const cards = [
  { id: 'first-card', list: 'today', content: '# Groceries\n\n- [ ] milk\n' },
  { id: 'second-card', list: 'someday', content: '# Ideas\n\nA quiet week.\n' },
];

describe('page and bridge', () => {
  let desktop;
  let app;

  before(async () => {
    desktop = await startDesktop();
    for (const card of cards) {
      const folder = join(desktop.dataFolder, 'notes', card.list);
      await mkdir(folder, { recursive: true });
      await writeFile(join(folder, `${card.id}.md`), card.content);
    }
    app = await startProgram(desktop);
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  test('the page comes from the embedded assets, with ES modules', async () => {
    const { driver } = app;
    assert.equal(await driver.getCurrentUrl(), 'app://local/index.html');
    const loaded = await driver.executeAsyncScript(
      `const done = arguments[0];
       import('app://local/app.js').then(() => done('module'), (e) => done(String(e)));`,
    );
    assert.equal(loaded, 'module');
    const missing = await driver.executeAsyncScript(
      `const done = arguments[0];
       import('app://local/no-such-file.js').then(() => done('loaded'), () => done('refused'));`,
    );
    assert.equal(missing, 'refused');
  });

  test('the security policy refuses inline scripts', async () => {
    const { driver } = app;
    const outcome = await driver.executeAsyncScript(
      `const done = arguments[0];
       let violation = null;
       document.addEventListener('securitypolicyviolation', (e) => { violation = e.violatedDirective; });
       const script = document.createElement('script');
       script.textContent = 'window.__inlineRan = true;';
       document.body.append(script);
       setTimeout(() => done({ ran: window.__inlineRan === true, violation }), 100);`,
    );
    assert.equal(outcome.ran, false);
    assert.match(outcome.violation ?? '', /script-src|default-src/);
  });

  test('list_notes answers the cards of the data folder', async () => {
    const answer = await call(app.driver, 'list_notes');
    assert.equal(answer.error, undefined);
    assert.deepEqual(
      answer.value.map(({ id, list, content }) => ({ id, list, content })),
      cards,
    );
    for (const card of answer.value) assert.ok(card.updated > 0);
  });

  test('failures reject with the bridge text', async () => {
    const table = [
      ['no_such_command', {}, 'unknown command: no_such_command'],
      ['save_note', { id: 5 }, 'save_note: argument "id" must be a string'],
      ['set_open_tasks', { count: -1 }, 'set_open_tasks: argument "count" must be a whole number from 0 to 4294967295'],
      ['save_note', { id: 'x'.repeat(65), list: 'today', content: '' }, `invalid note id: ${'x'.repeat(65)}`],
      // The whole text arrives, a NUL and what follows it included.
      ['save_note', { id: 'a\0b', list: 'today', content: '' }, 'invalid note id: a\0b'],
      ['set_theme', { theme: 'dark\0\u00e9' }, 'unknown theme: dark\0\u00e9'],
    ];
    for (const [command, args, error] of table) {
      assert.deepEqual(await call(app.driver, command, args), { error }, command);
    }
    // A call comes as its JSON text (the page's way) or as a value.
    const post = (message) => app.driver.executeAsyncScript(
      `const [message, done] = arguments;
       window.webkit.messageHandlers.driftpocket.postMessage(message)
         .then((answer) => done({ value: JSON.parse(answer) }), (e) => done({ error: (${BRIDGE_ERROR_TEXT})(e) }));`,
      message,
    );
    assert.deepEqual(await post(JSON.stringify({ command: 'panel_margins', args: {} })), { value: [32, 8, 1] });
    assert.deepEqual(await post(['list_notes']), { error: 'a call needs a command name' });
    assert.match((await post('list_notes')).error, /^call refused: /);
  });

  test('answers keep their JSON shape', async () => {
    assert.deepEqual(await call(app.driver, 'panel_margins'), { value: [32, 8, 1] });
    assert.deepEqual(await call(app.driver, 'get_settings', { extra: true }), {
      value: { shortcut: 'Alt+Cmd+KeyN', theme: 'system', offsetX: 0, zoom: 1 },
    });
    assert.deepEqual(await call(app.driver, 'set_content_bounds', { top: 0, left: 0, right: 0, bottom: 0 }), { value: null });
  });

  test("a card's text comes back through the page's bridge character for character", async () => {
    const content = '# Odd \u00e9 \u{1F600}\n\nquote " backslash \\ tab \t line\u2028sep \u0001 NUL \u0000 end';
    const { driver } = app;
    await call(driver, 'save_note', { id: 'odd-text', list: 'someday', content });
    const listed = await driver.executeAsyncScript(
      `const done = arguments[0];
       window.webkit.messageHandlers.driftpocket.postMessage({ command: 'list_notes', args: {} })
         .then((answer) => done(JSON.parse(answer).find((card) => card.id === 'odd-text')?.content ?? null), (e) => done(String(e)));`,
    );
    assert.equal(listed, content);
    await call(driver, 'delete_note', { id: 'odd-text' });
  });

  test('events reach the page with their payloads as values', async () => {
    const { driver } = app;
    await recordEvents(driver);
    assert.deepEqual(await call(driver, 'move_panel', { offset: 100, done: false }), { value: 100 });
    const events = await waitFor(async () => {
      const log = await recordedEvents(driver);
      return log.length > 0 && log;
    }, { message: 'panel-margins' });
    assert.deepEqual(events.map(({ event, payload }) => ({ event, payload })), [{ event: 'panel-margins', payload: [32, 32, 1] }]);
    await call(driver, 'move_panel', { offset: 0, done: true });
  });
});
