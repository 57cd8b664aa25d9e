// The page's modules import one way only, without cycles: helpers and the
// host wrapper at the bottom, then the card records, the views, the
// behaviours, and main.js wiring them together.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { cruise } from 'dependency-cruiser';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

const FOUNDATION = '^web/(editor/|(?!main\\.js)[^/]+\\.js$)';
const below = (name, from, forbidden) => ({ name, severity: 'error', from: { path: from }, to: { path: forbidden } });

const RULES = {
  forbidden: [
    { name: 'no-cycle', severity: 'error', from: {}, to: { circular: true } },
    below('foundation-stays-below', FOUNDATION, '^web/(cards/|views/|behaviours/|main\\.js)'),
    below('cards-below-views', '^web/cards/', '^web/(views/|behaviours/|main\\.js)'),
    below('views-below-behaviours', '^web/views/', '^web/(behaviours/|main\\.js)'),
    below('behaviours-below-wiring', '^web/behaviours/', '^web/main\\.js'),
  ],
};

// The rule breaks that dependency-cruiser finds under `web` in the folder, as text.
async function importViolations(baseDir) {
  const { output } = await cruise(['web'], {
    baseDir,
    validate: true,
    ruleSet: RULES,
    doNotFollow: { path: 'node_modules' },
    exclude: { path: 'node_modules' },
    outputType: 'json',
  });
  const result = typeof output === 'string' ? JSON.parse(output) : output;
  return result.summary.violations.map((v) =>
    `${v.rule.name}: ${v.from} -> ${v.to}${v.cycle ? ` (${v.cycle.map((step) => step.name ?? step).join(' -> ')})` : ''}`);
}

test('the page imports one way, with no cycle', async () => {
  assert.deepEqual(await importViolations(repo), []);
});

test('the check finds a cycle and an import up a layer', async () => {
  const found = await importViolations(resolve(repo, 'tests/web/fixtures/layers'));
  assert.ok(found.some((v) => v.startsWith('no-cycle: web/cards/records.js -> web/views/board.js')), found.join('\n'));
  assert.ok(found.includes('cards-below-views: web/cards/records.js -> web/views/board.js'), found.join('\n'));
  assert.ok(!found.some((v) => v.startsWith('cards-below-views: web/views/')), 'a view may import the cards');
});
