// Card interactions in real Chromium: folding, the colour palette, links and
// checkboxes, against the bundled page with a stubbed host bridge.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { card as at } from './support/helpers.js';
import { startBrowser } from './support/page.js';
import { argsOf, clearCalls, dispatch, handlers, openSettled as openPage, waitForCall, waitForSave } from './support/host-events.js';

after(async () => (await startBrowser()).close());

const card = (id, content, list = 'today') => ({ id, list, content, updated: 1 });

test('folding a card animates, saves the state, and reverses from where it is', async () => {
  const page = await openPage({
    host: handlers(),
    notes: [card('f', '# Fold me\n\nOne\n\nTwo\n\nThree')],
  });
  const body = `${at('f')} .note-body`;
  const grip = `${at('f')} .card-grip`;
  // Every fold animation is recorded; one asked for is held half-way, so
  // that the test does not race the 240 ms.
  await page.$eval(body, (element) => {
    const animate = element.animate.bind(element);
    window.__folds = [];
    element.animate = (frames, options) => {
      const animation = animate(frames, options);
      window.__folds.push({ frames, options, animation });
      if (window.__holdNext) {
        window.__holdNext = false;
        animation.pause();
        animation.currentTime = 120;
      }
      return animation;
    };
  });
  const height = await page.$eval(body, (element) => element.offsetHeight);

  await page.click(grip);
  await page.waitForSelector(`${at('f')}.collapsed:not(.folding)`);
  assert.equal(await page.isVisible(body), false);
  const [fold] = await page.evaluate(() => window.__folds.map(({ frames, options }) => ({ frames, options })));
  assert.deepEqual(fold.frames.map((f) => [f.marginBottom, String(f.opacity)]), [['0px', '1'], [`-${height}px`, '0']]);
  assert.deepEqual([fold.options.duration, fold.options.easing], [240, 'cubic-bezier(0.25, 0.8, 0.25, 1)']);
  await waitForSave(page, 'f', { includes: ['---\ncollapsed: true\n---\n# Fold me'] });

  // Unfold, and while it runs fold again: the second animation starts from
  // the body's current frame, not from the open or closed end.
  await page.evaluate(() => { window.__holdNext = true; });
  await page.click(grip);
  assert.equal(await page.$eval(at('f'), (c) => c.className), 'card note folding');
  await page.click(grip);
  const [start, held] = await page.evaluate(() => [window.__folds[2].frames[0], window.__folds[1].animation.playState]);
  const margin = parseFloat(start.marginBottom);
  assert.ok(margin < 0 && margin > -height, `starts mid-way: ${start.marginBottom} of ${height}px`);
  assert.ok(Number(start.opacity) > 0 && Number(start.opacity) < 1, `opacity ${start.opacity}`);
  assert.equal(held, 'idle', 'the running animation was cancelled');
  await page.waitForSelector(`${at('f')}.collapsed:not(.folding)`);
  await waitForSave(page, 'f', { includes: ['collapsed: true'] });

  // Enter in a collapsed title unfolds it.
  await page.click(`${at('f')} .card-title`);
  await page.keyboard.press('Enter');
  await page.waitForSelector(`${at('f')}:not(.collapsed):not(.folding)`);
  await waitForSave(page, 'f', { excludes: ['collapsed'] });
  assert.deepEqual(page.errors, []);
  await page.closeAll();
});

test('the palette from the keyboard: focus, arrows wrapping, choosing, Esc', async () => {
  const page = await openPage({
    host: handlers(),
    notes: [card('p', '# Paint\n\nBody'), card('q', '---\nowner: me\ncolor: sky\n---\n# Other')],
  });
  const focusedSwatch = () => page.evaluate(() => document.activeElement.dataset.swatch);

  await page.focus(`${at('p')} .color-dot`);
  await page.keyboard.press('Enter');
  await page.waitForSelector(`${at('p')}.palette-open .palette:not([hidden])`);
  assert.equal(await focusedSwatch(), '', 'an uncoloured card focuses the default swatch');
  assert.equal(await page.$$eval(`${at('p')} .swatch`, (s) => s.map((b) => b.getAttribute('aria-label')).join(',')),
    'Default,Rose,Peach,Butter,Mint,Sky,Indigo,Lavender');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await focusedSwatch(), 'lavender', '← on the first swatch wraps to the last');
  await page.keyboard.press('ArrowRight');
  assert.equal(await focusedSwatch(), '');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  assert.equal(await focusedSwatch(), 'peach');
  await page.keyboard.press('Enter');
  await page.waitForSelector(`${at('p')}[data-color="peach"]:not(.palette-open)`);
  assert.equal(await page.evaluate(() => document.activeElement.className), 'color-dot', 'focus back on the dot');
  await waitForSave(page, 'p', { includes: ['---\ncolor: peach\n---\n# Paint\n\nBody'] });

  // Reopened from the keyboard, the current colour's swatch takes focus; Esc
  // closes the palette only, a second Esc hides the panel.
  await page.keyboard.press('Enter');
  assert.equal(await focusedSwatch(), 'peach');
  await page.keyboard.press('Escape');
  await page.waitForSelector(`${at('p')}:not(.palette-open)`);
  assert.equal(await page.evaluate(() => document.activeElement.className), 'color-dot');
  assert.deepEqual(await argsOf(page, 'hide_panel'), []);
  await page.keyboard.press('Escape');
  await waitForCall(page, 'hide_panel');

  // Opening one card's palette closes the other; the default swatch takes
  // the colour away and keeps the other front-matter lines.
  await page.click(`${at('p')} .color-dot`);
  await page.click(`${at('q')} .color-dot`);
  assert.equal(await page.$$eval('.card.palette-open', (open) => open.map((c) => c.dataset.id).join()), 'q');
  await page.click(`${at('q')} .swatch[data-swatch=""]`);
  await page.waitForSelector(`${at('q')}:not([data-color]):not(.palette-open)`);
  await waitForSave(page, 'q', { includes: ['---\nowner: me\n---\n# Other'], excludes: ['color'] });

  // A press outside every palette closes it.
  await page.click(`${at('q')} .color-dot`);
  await page.mouse.click(5, 5);
  await page.waitForSelector('.card.palette-open', { state: 'detached' });
  assert.deepEqual(page.errors, []);
  await page.closeAll();
});

test('links open on click and through the link menu', async () => {
  const page = await openPage({
    host: handlers("open_url: () => null, copy_text: (args) => { if (args.text.includes('fail')) throw 'no clipboard'; return null; },"),
    notes: [card('l', '# Links\n\nSee [the docs](https://example.com/docs) and [fail](https://fail.example/) now')],
  });
  const link = `${at('l')} a[href="https://example.com/docs"]`;

  await page.click(link);
  await waitForCall(page, 'open_url', { url: 'https://example.com/docs' });

  const cases = [
    { action: 'copy', command: 'copy_text', args: { text: 'https://example.com/docs' } },
    { action: 'open', command: 'open_url', args: { url: 'https://example.com/docs' } },
  ];
  for (const { action, command, args } of cases) {
    await clearCalls(page);
    await page.click(link, { button: 'right' });
    await waitForCall(page, 'show_link_menu');
    await dispatch(page, 'link-menu', action);
    await waitForCall(page, command, args);
    // The pending link is used once: a second answer does nothing.
    await dispatch(page, 'link-menu', action);
    assert.equal((await argsOf(page, command)).length, 1, action);
  }

  // A failing copy is logged, and nothing else happens.
  await page.click(`${at('l')} a[href="https://fail.example/"]`, { button: 'right' });
  const logged = page.waitForEvent('console', (message) => message.text().includes('copy failed'));
  await dispatch(page, 'link-menu', 'copy');
  await logged;

  await page.click(link, { button: 'right' });
  await dispatch(page, 'link-menu', 'remove');
  await waitForSave(page, 'l', {
    includes: ['See the docs and [fail](https://fail.example/) now'],
    excludes: ['example.com/docs'],
  });
  assert.deepEqual(page.errors, []);
  await page.closeAll();
});

test('without a host a right click on a link shows no menu and keeps the selection', async () => {
  const page = await openPage({ notes: [card('b', '# Links\n\nSee [the docs](https://example.com/docs)')] });
  const prevented = await page.$eval(`${at('b')} a`, (a) => {
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 });
    return !a.dispatchEvent(event);
  });
  assert.equal(prevented, true, 'the browser menu is not shown');
  assert.deepEqual(page.errors, []);
  await page.closeAll();
});

test('ticking a task plays its animation and leaves no focus in the card', async () => {
  const page = await openPage({ host: handlers(), notes: [card('t', '---\ncolor: mint\n---\n# Tasks\n\n- [ ] One\n- [ ] Two')] });
  // Counts the check animations' sparks as they are added.
  await page.evaluate(() => {
    window.__sparks = 0;
    new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) if (node.classList?.contains('spark')) window.__sparks++;
      }
    }).observe(document.body, { childList: true });
  });
  const sparks = () => page.evaluate(() => window.__sparks);
  const box = `${at('t')} li:first-child input[type="checkbox"]`;
  await page.click(box);
  await waitForSave(page, 't', { includes: ['- [x] One\n- [ ] Two'] });
  assert.equal(await sparks(), 14);
  await page.waitForFunction(() => !document.activeElement.closest('.card'));
  await page.click(box);
  await waitForSave(page, 't', { includes: ['- [ ] One\n- [ ] Two'] });
  assert.equal(await sparks(), 14, 'unticking shakes instead');

  // Space over two rows toggles both from the keyboard; each plays its animation.
  await page.click(`${at('t')} li:first-child p`);
  await page.$eval(`${at('t')} .ProseMirror`, (root) => {
    const { doc } = root.editor.state;
    root.editor.commands.setTextSelection({ from: 3, to: doc.content.size - 3 });
  });
  await page.keyboard.press('Space');
  await waitForSave(page, 't', { includes: ['- [x] One\n- [x] Two'] });
  assert.equal(await sparks(), 14 + 28, 'fourteen sparks per checkbox');
  assert.deepEqual(page.errors, []);
  await page.closeAll();
});

test('keys right after a press beside a card body act at the caret that press made', async () => {
  const page = await openPage({
    host: handlers(),
    notes: [card('o', '# Other\n\nelsewhere'), card('n', '# Note\n\nfirst line')],
  });
  // Frames come late, as they do on a busy machine: anything the press
  // leaves for the next frame is still pending when the key arrives.
  await page.evaluate(() => {
    const later = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => setTimeout(() => later(callback), 300);
  });
  await page.click(`${at('o')} .ProseMirror p`);
  const body = await page.locator(`${at('n')} .note-body`).boundingBox();
  const press = { x: body.x + 4, y: body.y + body.height / 2 };
  assert.equal(await page.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.closest('.ProseMirror'), press), null,
    'the press lands in the padding beside the editor');
  await page.mouse.click(press.x, press.y);
  await page.keyboard.type('!');
  await waitForSave(page, 'n', { includes: ['first line!'] });
  assert.equal(await page.$eval(`${at('o')} .ProseMirror`, (e) => e.textContent), 'elsewhere');
  await page.closeAll();
});

// The editor takes a caret at the very start of a card, right after the
// editor got the focus, for the browser resetting the selection, and puts
// the click's caret back; a key that moved it there must keep it there.
test('keys that bring the caret to the card\'s start right after a click are not undone', async (t) => {
  const page = await openPage({
    host: handlers(),
    notes: [card('t', '# Chores\n\n- [ ] buy fresh milk today\n- [ ] call the plumber'), card('n', '# Note\n\nfirst words here')],
  });
  const cases = [
    { id: 't', word: 'milk', key: 'Home', typed: 'A ', saved: '- [ ] A buy fresh milk today' },
    { id: 'n', word: 'words', key: 'Home', typed: 'B ', saved: 'B first words here' },
    { id: 'n', word: 'here', key: 'Control+Home', typed: 'C ', saved: 'C B first words here' },
  ];
  for (const { id, word, key, typed, saved } of cases) {
    // Away from the card first, so that the click focuses its editor anew.
    await page.click('#search-btn');
    await page.keyboard.press('Escape');
    const point = await page.$eval(`${at(id)} .ProseMirror`, (root, text) => {
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      while (walker.nextNode()) {
        const start = walker.currentNode.data.indexOf(text);
        if (start < 0) continue;
        const range = document.createRange();
        range.setStart(walker.currentNode, start);
        range.setEnd(walker.currentNode, start + text.length);
        const box = range.getBoundingClientRect();
        return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
      }
      return null;
    }, word);
    // The key within the 200 ms after the focus in which the editor takes
    // a caret at the start for a reset; but after its other check, 20 ms
    // after the focus, which puts its own caret back if the page's is still
    // where the focus put it (the start, where these keys go too). That
    // check is the editor library's own, and it undoes such a key at any
    // time it comes first: on a loaded machine the key came before it. A
    // timer set after the click fires after the one set at the focus.
    await page.evaluate(() => { window.__pressedAt = performance.now(); });
    await page.mouse.click(point.x, point.y);
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 25)));
    await page.keyboard.press(key);
    const late = await page.evaluate(() => performance.now() - window.__pressedAt);
    await page.keyboard.type(typed);
    await waitForSave(page, id, { includes: [saved] });
    // A key that came later shows less but must land all the same.
    if (late >= 200) t.diagnostic(`${key} came ${Math.round(late)} ms after the click: after the reset window`);
  }
  await page.closeAll();
});
