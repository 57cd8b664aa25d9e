// The host wrapper: the exact command and arguments each method sends over
// the bridge, how answers and failures come back, and the fallback storage
// of a plain browser.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, startBrowser } from './support/page.js';

after(async () => (await startBrowser()).close());

const ANSWERS = `{
  list_notes: () => [{ id: 'a', list: 'today', content: '#', updated: 5 }],
  get_settings: () => ({ shortcut: 'Alt+Cmd+KeyN', theme: 'dark', offsetX: 3 }),
  set_shortcut: (args) => { if (args.shortcut === 'Bad') throw new Error('shortcut taken: Bad'); return { shortcut: args.shortcut, theme: 'dark', offsetX: 3 }; },
  move_panel: (args) => args.offset / 2,
  panel_margins: () => [40, 10],
  autostart_is_enabled: () => true,
  show_bar_menu: () => null,
  show_link_menu: () => null,
  // As the real host refuses: the text as a JSON string, which may hold a NUL.
  delete_note: (args) => { if (!/^[A-Za-z0-9-]+$/.test(args.id)) throw new Error(JSON.stringify('invalid note id: ' + args.id)); return null; },
}`;

test('every wrapper method sends its command with exactly its arguments', async () => {
  const page = await openPage({ harness: true, host: ANSWERS });
  try {
    const cases = [
      ['listNotes', [], 'list_notes', {}, [{ id: 'a', list: 'today', content: '#', updated: 5 }]],
      ['saveNote', ['a', 'today', '# T'], 'save_note', { id: 'a', list: 'today', content: '# T' }],
      ['deleteNote', ['a'], 'delete_note', { id: 'a' }],
      ['moveNote', ['a', 'someday'], 'move_note', { id: 'a', list: 'someday' }],
      ['setOrder', ['today', ['b', 'a']], 'set_order', { list: 'today', ids: ['b', 'a'] }],
      ['setCursor', ['grab'], 'set_cursor', { cursor: 'grab' }],
      ['showBarMenu', [], 'show_bar_menu', {}, true],
      ['getSettings', [], 'get_settings', {}, { shortcut: 'Alt+Cmd+KeyN', theme: 'dark', offsetX: 3 }],
      ['setShortcut', ['Ctrl+KeyJ'], 'set_shortcut', { shortcut: 'Ctrl+KeyJ' }, { shortcut: 'Ctrl+KeyJ', theme: 'dark', offsetX: 3 }],
      ['setOpenTasks', [4], 'set_open_tasks', { count: 4 }],
      ['resetSettings', [], 'reset_settings', {}],
      ['setTheme', ['light'], 'set_theme', { theme: 'light' }],
      ['movePanel', [12, true], 'move_panel', { offset: 12, done: true }, 6],
      ['suspendShortcut', [true], 'suspend_shortcut', { suspend: true }],
      ['hidePanel', [], 'hide_panel', {}],
      ['finishHide', [], 'finish_hide', {}],
      ['setContentBounds', [1, 2, 3, 4], 'set_content_bounds', { top: 1, left: 2, right: 3, bottom: 4 }],
      ['openUrl', ['https://example.com'], 'open_url', { url: 'https://example.com' }],
      ['openNotesFolder', [], 'open_notes_folder', {}],
      ['openNoteFile', ['n1'], 'open_note_file', { id: 'n1' }],
      ['quit', [], 'quit', {}],
      ['getAutostart', [], 'autostart_is_enabled', {}, true],
      ['setAutostart', [true], 'autostart_enable', {}],
      ['setAutostart', [false], 'autostart_disable', {}],
      ['panelMargins', [], 'panel_margins', {}, [40, 10]],
      ['showLinkMenu', [], 'show_link_menu', {}, true],
      ['copyText', ['hello'], 'copy_text', { text: 'hello' }],
    ];
    for (const [method, args, command, sent, answer] of cases) {
      const result = await page.evaluate(async ([name, values]) => {
        window.__calls.length = 0;
        const value = await window.__host[name](...values);
        return { value: value ?? null, calls: window.__calls };
      }, [method, args]);
      assert.deepEqual(result.calls, [{ command, args: sent }], method);
      if (answer !== undefined) assert.deepEqual(result.value, answer, method);
    }
  } finally {
    await page.closeAll();
  }
});

test('a refused command rejects with the host text; events reach their listeners', async () => {
  const page = await openPage({ harness: true, host: ANSWERS });
  try {
    const refusal = await page.evaluate(() => window.__host.setShortcut('Bad').then(() => 'resolved', (reason) => reason));
    assert.equal(refusal, 'shortcut taken: Bad');
    for (const id of ['a\0b', '"quoted"', '\u00e9\n']) {
      const reason = await page.evaluate((value) => window.__host.deleteNote(value).then(() => 'resolved', (r) => r), id);
      assert.equal(reason, `invalid note id: ${id}`, JSON.stringify(id));
    }
    const seen = await page.evaluate(async () => {
      const seen = [];
      const host = window.__host;
      await host.onNativeHover((payload) => seen.push(['hover', payload]));
      await host.onPanelMargins((payload) => seen.push(['margins', payload]));
      await host.onLinkMenu((payload) => seen.push(['link', payload]));
      await host.onFocusChanged((payload) => seen.push(['focus', payload]));
      await host.onPanelShown((event) => seen.push(['shown', event.event, event.payload]));
      await host.onQuitRequested((event) => seen.push(['quit', event.event]));
      const dispatch = window.__driftpocket.dispatch;
      dispatch('native-hover', [3, 4]);
      dispatch('native-hover', null);
      dispatch('panel-margins', [40, 10]);
      dispatch('link-menu', 'copy');
      dispatch('window-focus', false);
      dispatch('panel-shown', null);
      dispatch('quit-requested', null);
      dispatch('unknown-event', 1);
      return seen;
    });
    assert.deepEqual(seen, [
      ['hover', [3, 4]],
      ['hover', null],
      ['margins', [40, 10]],
      ['link', 'copy'],
      ['focus', false],
      ['shown', 'panel-shown', null],
      ['quit', 'quit-requested'],
    ]);
  } finally {
    await page.closeAll();
  }
});

test('a call whose arguments cannot become JSON fails at once and never reaches the host', async () => {
  const page = await openPage({ harness: true, host: ANSWERS });
  try {
    const outcomes = await page.evaluate(async () => {
      const cyclic = ['a'];
      cyclic.push(cyclic);
      // WebKit's JSON gives up on a value nested 50,000 deep with this
      // error; this browser's goes on, so a value fails here as it does there.
      const deep = { toJSON() { throw new RangeError('Maximum call stack size exceeded.'); } };
      const cases = {
        cycle: () => window.__host.setOrder('today', cyclic),
        too_deep_for_the_engine: () => window.__host.setContentBounds(deep, 0, 0, 0),
        big_number: () => window.__host.setOpenTasks(1n),
      };
      const outcomes = {};
      for (const [name, call] of Object.entries(cases)) {
        window.__calls.length = 0;
        const late = new Promise((resolve) => setTimeout(() => resolve('never settled'), 1000));
        outcomes[name] = { reason: await Promise.race([call().then(() => 'resolved', (reason) => reason), late]), calls: window.__calls.length };
      }
      return outcomes;
    });
    assert.match(outcomes.cycle.reason, /^cannot send set_order: ./);
    assert.match(outcomes.too_deep_for_the_engine.reason, /^cannot send set_content_bounds: ./);
    assert.match(outcomes.big_number.reason, /^cannot send set_open_tasks: ./);
    for (const [name, { calls }] of Object.entries(outcomes)) assert.equal(calls, 0, name);
  } finally {
    await page.closeAll();
  }
});

test('without a host the card methods keep the cards in localStorage', async () => {
  const page = await openPage({ harness: true });
  try {
    const steps = await page.evaluate(async () => {
      const host = window.__host;
      const read = () => JSON.parse(localStorage.getItem('notes')).map((note) => `${note.id}:${note.list}:${note.content}`);
      const steps = {};
      localStorage.setItem('notes', JSON.stringify([
        { id: 'a', content: 'A', updated: 1 },
        { id: 'b', list: 'someday', content: 'B', updated: 1 },
        { id: 'c', list: 'today', content: 'C', updated: 1 },
      ]));
      steps.listed = (await host.listNotes()).map((note) => `${note.id}:${note.list}`);
      const before = Date.now();
      const updated = await host.saveNote('b', 'someday', 'B2');
      steps.updatedIsNow = updated >= before && updated <= Date.now();
      steps.savedInPlace = read();
      await host.saveNote('d', 'today', 'D');
      steps.newFirst = read();
      await host.setOrder('today', ['c', 'x', 'a', 'd']);
      steps.ordered = read();
      await host.moveNote('a', 'someday');
      steps.moved = read();
      await host.moveNote('missing', 'today');
      steps.movedMissing = read();
      await host.deleteNote('c');
      steps.deleted = read();
      steps.bar = await host.showBarMenu();
      steps.link = await host.showLinkMenu();
      steps.panel = await host.movePanel(50, true);
      steps.margins = await host.panelMargins();
      steps.autostart = await host.getAutostart();
      return steps;
    });
    assert.deepEqual(steps, {
      listed: ['a:today', 'b:someday', 'c:today'],
      updatedIsNow: true,
      savedInPlace: ['a:today:A', 'b:someday:B2', 'c:today:C'],
      newFirst: ['d:today:D', 'a:today:A', 'b:someday:B2', 'c:today:C'],
      ordered: ['c:today:C', 'a:today:A', 'd:today:D', 'b:someday:B2'],
      moved: ['a:someday:A', 'c:today:C', 'd:today:D', 'b:someday:B2'],
      movedMissing: ['a:someday:A', 'c:today:C', 'd:today:D', 'b:someday:B2'],
      deleted: ['a:someday:A', 'd:today:D', 'b:someday:B2'],
      bar: false,
      link: false,
      panel: 0,
      margins: [32, 8],
      autostart: false,
    });
  } finally {
    await page.closeAll();
  }
});

test('without a host the theme is stored, and anything unknown reads as system', async () => {
  const page = await openPage({ harness: true });
  try {
    const themes = await page.evaluate(async () => {
      const host = window.__host;
      const themes = [];
      for (const stored of ['light', 'dark', 'sepia', 'Dark', null]) {
        if (stored === null) localStorage.removeItem('theme');
        else localStorage.setItem('theme', stored);
        themes.push((await host.getSettings()).theme);
      }
      themes.push(await host.setTheme('dark'), localStorage.getItem('theme'));
      themes.push(await host.resetSettings(), localStorage.getItem('theme'));
      themes.push(await host.setShortcut('Ctrl+KeyJ'));
      return themes;
    });
    assert.deepEqual(themes, [
      'light', 'dark', 'system', 'system', 'system',
      { shortcut: 'Alt+Cmd+KeyN', theme: 'dark', offsetX: 0 }, 'dark',
      { shortcut: 'Alt+Cmd+KeyN', theme: 'system', offsetX: 0 }, null,
      { shortcut: 'Ctrl+KeyJ', theme: 'system', offsetX: 0 },
    ]);
  } finally {
    await page.closeAll();
  }
});

test('stored notes that are not a list make listNotes fail', async () => {
  const page = await openPage({ harness: true });
  try {
    const outcome = await page.evaluate(async () => {
      localStorage.setItem('notes', '{"id":"a"}');
      return window.__host.listNotes().then(() => 'resolved', () => 'rejected');
    });
    assert.equal(outcome, 'rejected');
  } finally {
    await page.closeAll();
  }
});
