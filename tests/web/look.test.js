// The visual design in real Chromium: the colour sets follow the browser's
// colour scheme, card tones, the layout metrics, state looks. Screenshots of
// the panel in both schemes go to out/screens for a look by eye.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openPage, startBrowser } from './support/page.js';
import { box } from './support/host-events.js';

after(async () => (await startBrowser()).close());

const screens = resolve(dirname(fileURLToPath(import.meta.url)), '../../out/screens');

const NOTES = [
  { id: 'mint', list: 'today', updated: 1, content: '---\ncolor: mint\n---\n# Groceries\n\n- [ ] Milk\n- [x] Bread\n- [ ] *Eggs* and **butter**' },
  { id: 'rose', list: 'today', updated: 1, content: '---\ncolor: rose\n---\n# Call back\n\nAsk about the [invoice](https://example.com) before *Friday*.' },
  { id: 'plain', list: 'today', updated: 1, content: '# Plain note\n\nSome `code` here.\n\n## Heading\n\n- one\n- two\n\n> quoted' },
  { id: 'indigo', list: 'today', updated: 1, content: '---\ncolor: indigo\ncollapsed: true\n---\n# Folded' },
  { id: 'butter', list: 'today', updated: 1, content: '---\ncolor: butter\n---\n# Ideas\n\n- [ ] Paint the fence\n- [ ] ' },
];

const style = (page, selector, property, pseudo = null) =>
  page.$eval(selector, (element, [name, pseudoElement]) => getComputedStyle(element, pseudoElement)[name], [property, pseudo]);

test('colours follow the scheme', async () => {
  const expected = {
    light: { mint: 'rgb(21, 128, 61)', plain: 'rgba(0, 0, 0, 0.8)', mintSoft: 'color(srgb 0.0862745 0.639216 0.290196 / 0.15)', bar: 'rgb(255, 255, 255)' },
    dark: { mint: 'rgb(166, 227, 200)', plain: 'rgb(255, 255, 255)', mintSoft: 'color(srgb 0.65098 0.890196 0.784314 / 0.22)', bar: 'rgb(32, 32, 38)' },
  };
  mkdirSync(screens, { recursive: true });
  for (const scheme of ['light', 'dark']) {
    const page = await openPage({ notes: NOTES, storage: { top: '8' } });
    await page.emulateMedia({ colorScheme: scheme });
    const want = expected[scheme];
    assert.equal(await style(page, '[data-id="mint"] .card-title', 'color'), want.mint, scheme);
    assert.equal(await style(page, '[data-id="plain"] .card-title', 'color'), want.plain, scheme);
    assert.equal(await style(page, '#bar', 'backgroundColor'), want.bar, scheme);
    // A selected row takes the card's soft tone.
    await page.click('[data-id="mint"] .ProseMirror li:first-child p');
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Control+a');
    await page.waitForSelector('[data-id="mint"] li.row-selected');
    assert.equal(await style(page, '[data-id="mint"] li.row-selected', 'backgroundColor'), want.mintSoft, scheme);
    await page.evaluate(() => document.activeElement.blur());
    await page.waitForFunction(() => document.getAnimations().length === 0);
    await page.screenshot({ path: join(screens, `panel-${scheme}.png`) });

    // The palette rings the current colour; an uncoloured card rings the empty swatch.
    await page.hover('[data-id="plain"] .card-head');
    await page.click('[data-id="plain"] .color-dot');
    const ring = await style(page, '[data-id="plain"] .swatch[data-swatch=""]', 'boxShadow');
    assert.match(ring, /3\.5px/, scheme);
    assert.doesNotMatch(await style(page, '[data-id="plain"] .swatch[data-swatch="rose"]', 'boxShadow'), /3\.5px/);
    await page.waitForFunction(() => document.getAnimations().length === 0);
    await page.screenshot({ path: join(screens, `palette-${scheme}.png`) });

    // Without a host a right click on the bar opens the settings view.
    await page.click('#bar', { button: 'right', position: { x: 250, y: 20 } });
    await page.waitForSelector('#settings:not([hidden])');
    await page.click('#shortcut');
    await page.waitForFunction(() => document.getAnimations().length === 0);
    assert.equal(await style(page, '#shortcut', 'boxShadow').then((v) => v.includes('inset')), true, 'recording ring');
    await page.screenshot({ path: join(screens, `settings-${scheme}.png`) });
    await page.closeAll();
  }
});

test('layout metrics', async () => {
  const page = await openPage({ notes: NOTES, storage: { top: '8' } });
  await page.waitForFunction(() => document.getAnimations().length === 0);
  const bar = await box(page, '#bar');
  assert.deepEqual([bar.x, bar.y, bar.width, bar.height], [32, 8, 420 - 32 - 8, 48]);
  const app = await box(page, '#app');
  assert.equal(app.y, 8 + 48 - 12);
  const first = await box(page, '[data-id="mint"]');
  assert.equal(first.y, 8 + 48 - 12 + 8 + 12);
  assert.equal((await box(page, '[data-id="mint"] .card-head')).height, 44);
  assert.equal(await style(page, '[data-id="indigo"] .card-grip', 'transform', '::before'), 'matrix(0, -1, 1, 0, 0, 0)');

  // A tab keeps its width when it becomes active.
  const someday = await box(page, '.tab[data-list="someday"]');
  await page.click('.tab[data-list="someday"]');
  assert.equal((await box(page, '.tab[data-list="someday"]')).width, someday.width);

  // While a card is dragged the grabbing cursor wins everywhere.
  await page.evaluate(() => document.body.classList.add('dragging'));
  for (const selector of ['#add-note', '.tab', '#bar']) {
    assert.equal(await style(page, selector, 'cursor'), 'grabbing', selector);
  }
  await page.closeAll();
});

// The margin strips fade out under the bar so that the shadows of cards
// scrolled up there end softly; at the top nothing is under the bar, and the
// board is drawn without the mask's extra pass.
test('the margins fade under the bar only while the board is scrolled', async () => {
  const notes = Array.from({ length: 12 }, (_, i) => ({ id: `n${i}`, list: 'today', updated: 1, content: `# Card ${i}\n\nLine` }));
  const page = await openPage({ notes, storage: { top: '8' } });
  const masked = () => page.$eval('#app', (app) => getComputedStyle(app).maskImage !== 'none');
  assert.equal(await masked(), false, 'at the top');
  await page.$eval('#app', (app) => { app.scrollTop = 200; });
  await page.waitForFunction(() => getComputedStyle(document.getElementById('app')).maskImage !== 'none');
  assert.match(await style(page, '#app', 'maskImage'), /linear-gradient\(rgba\(0, 0, 0, 0\), rgb\(0, 0, 0\) 32px\)/);
  // A list switch scrolls back to the top.
  await page.click('.tab[data-list="someday"]');
  await page.waitForFunction(() => getComputedStyle(document.getElementById('app')).maskImage === 'none');
  await page.closeAll();
});

// Typing into one card must not lay out or paint the cards out of view, and
// the skipping must not show: a card keeps its size and its shadow.
test('cards out of view are skipped, keep their size and their shadow', async () => {
  const notes = Array.from({ length: 60 }, (_, i) => ({
    id: `n${i}`, list: 'today', updated: 1, content: `# Card ${i}\n\nLine one\n\nLine two\n\nLine three`,
  }));
  const page = await openPage({ notes, storage: { top: '8' } });
  // A skipped card's own box stays; what it holds is what goes unrendered.
  const seen = (id) => page.$eval(`[data-id="${id}"] .card-head`, (h) => h.checkVisibility({ contentVisibilityAuto: true }));
  assert.equal(await seen('n0'), true);
  // Skipping is decided with the first frames after the board is built.
  await page.waitForFunction(() => !document.querySelector('[data-id="n59"] .card-head').checkVisibility({ contentVisibilityAuto: true }));
  assert.notEqual(await style(page, '[data-id="n59"]', 'boxShadow'), 'none');

  const height = (id) => page.$eval(`[data-id="${id}"]`, (c) => c.getBoundingClientRect().height);
  await page.$eval('[data-id="n59"]', (c) => c.scrollIntoView());
  await page.waitForFunction(() => document.querySelector('[data-id="n59"] .card-head').checkVisibility({ contentVisibilityAuto: true }));
  const shown = await height('n59');
  await page.$eval('[data-id="n0"]', (c) => c.scrollIntoView());
  await page.waitForFunction(() => !document.querySelector('[data-id="n59"] .card-head').checkVisibility({ contentVisibilityAuto: true }));
  assert.equal(await height('n59'), shown, 'a skipped card keeps the size it was shown with');
  await page.closeAll();
});

test('a task row draws its checkbox and tick without a box of its own to composite', async () => {
  // A positioned, transformed or masked box gets a layer of its own in the
  // engine, and a keystroke anywhere in the card then goes over every row's.
  const page = await openPage({ notes: NOTES });
  try {
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      const layered = await page.$$eval('[data-id="mint"] li[data-checked], [data-id="mint"] li[data-checked] *', (elements) =>
        elements.flatMap((element) =>
          [null, '::before', '::after'].flatMap((pseudo) => {
            const look = getComputedStyle(element, pseudo);
            if (pseudo && look.content === 'none') return [];
            const own = look.position !== 'static' || look.transform !== 'none' || (look.mask ?? 'none') !== 'none';
            return own ? [`${element.tagName}${pseudo ?? ''}`] : [];
          }),
        ),
      );
      assert.deepEqual(layered, [], scheme);
      // The checked row still shows its tick, drawn in the card's colour.
      const checked = await style(page, '[data-id="mint"] li[data-checked="true"] input', 'backgroundImage');
      assert.match(checked, /^url\("data:image\/svg\+xml/, scheme);
      assert.equal(await style(page, '[data-id="mint"] li[data-checked="false"] input', 'backgroundImage'), 'none', scheme);
    }
  } finally {
    await page.closeAll();
  }
});
