// Launches Debian's Chromium (never a downloaded one) and opens the bundled
// page, either on its own (browser fallback) or with a stubbed host bridge.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, existsSync, writeFileSync } from 'node:fs';
import { build } from 'esbuild';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './server.js';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');

// The bundle under test: the build's copy when ctest names it, else a fresh one.
function distFolder() {
  const given = process.env.DRIFTPOCKET_WEB_DIST;
  if (given && existsSync(join(given, 'app.js'))) return resolve(given);
  const out = mkdtempSync(join(tmpdir(), 'driftpocket-web-'));
  execFileSync(process.execPath, [join(repo, 'web/build.mjs'), out], { stdio: 'inherit' });
  return out;
}

// A page of its own that exposes the host wrapper as window.__host, so a test
// can call every method against a stubbed bridge.
async function harnessFolder() {
  const out = mkdtempSync(join(tmpdir(), 'driftpocket-harness-'));
  await build({
    stdin: { contents: `import { host } from './web/host.js'; window.__host = host;`, resolveDir: repo },
    outfile: join(out, 'harness.js'),
    bundle: true,
    format: 'esm',
    logLevel: 'warning',
  });
  writeFileSync(join(out, 'harness.html'), '<!doctype html><script type="module" src="harness.js"></script>');
  return out;
}

let shared;
export async function startBrowser() {
  if (shared) return shared;
  const server = await serve(distFolder(), await harnessFolder());
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--no-first-run',
      '--disable-sync',
    ],
  });
  shared = {
    url: server.url,
    browser,
    async close() {
      await browser.close();
      await server.close();
      shared = undefined;
    },
  };
  return shared;
}

// Stands in for the host's bridge: records every command and answers from a
// table of handlers given as source text (it runs inside the page), with the
// JSON text of the handler's value, as the host does. A call comes as JSON
// text; a value that cannot become JSON is never answered, as in WebKit.
function bridgeStub(handlers) {
  return `(() => {
    const handlers = ${handlers};
    window.__calls = [];
    window.webkit = { messageHandlers: { driftpocket: { postMessage(sent) {
      let message;
      try {
        message = JSON.parse(typeof sent === 'string' ? sent : JSON.stringify(sent));
      } catch {
        return new Promise(() => {});
      }
      window.__calls.push(message);
      const handler = handlers[message.command];
      try {
        return Promise.resolve(handler ? handler(message.args) : null).then((value) => JSON.stringify(value ?? null));
      } catch (error) {
        return Promise.reject(String(error.message ?? error));
      }
    } } } };
  })();`;
}

export const DEFAULT_HANDLERS = `{
  list_notes: () => window.__notes ?? [],
  get_settings: () => ({ shortcut: 'Alt+Cmd+KeyN', theme: 'system', offsetX: 0 }),
  save_note: () => 1,
}`;

// The user comes to the board: the pointer moves over the page (cards get
// their editors only once the user is there) and the cards in sight have
// theirs.
export async function arriveInBoard(page) {
  await page.mouse.move(1, 1);
  await page.waitForFunction(() =>
    [...document.querySelectorAll('#cards .list:not([hidden]) > article.card:not([hidden]) .note-static:not(.pending-body)')]
      .every((body) => body.getBoundingClientRect().top >= innerHeight || body.getBoundingClientRect().bottom <= 0));
}

// Opens the page in a fresh context. options.host: handler table source
// (turns host mode on); options.notes: stored cards; options.storage: more
// localStorage keys; options.init: extra script run before the page;
// options.harness: open the wrapper harness instead of the board;
// options.arrive: false leaves the user away from the board.
export async function openPage({ host, notes, init, storage, harness, arrive = true } = {}) {
  const { browser, url } = await startBrowser();
  const context = await browser.newContext({ viewport: { width: 420, height: 900 } });
  // A condition that has not come true within seconds will not come at all.
  context.setDefaultTimeout(10000);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  if (host) {
    await page.addInitScript(bridgeStub(host));
    if (notes) await page.addInitScript((stored) => { window.__notes = stored; }, notes);
  } else if (notes || storage) {
    await page.addInitScript(
      ([stored, extra]) => {
        if (sessionStorage.getItem('seeded')) return;
        sessionStorage.setItem('seeded', '1');
        if (stored) localStorage.setItem('notes', JSON.stringify(stored));
        for (const [key, value] of Object.entries(extra ?? {})) localStorage.setItem(key, value);
      },
      [notes, storage],
    );
  }
  if (init) await page.addInitScript(init);
  if (harness) {
    await page.goto(`${url}harness.html`);
    await page.waitForFunction(() => window.__host);
  } else {
    await page.goto(url);
    await page.waitForSelector('body[data-board="ready"]');
    if (arrive) await arriveInBoard(page);
  }
  page.errors = errors;
  page.closeAll = () => context.close();
  return page;
}
