// Helpers for tests that talk to the page through the stubbed host bridge
// (see page.js): reading the recorded commands, sending host events, and
// pointer gestures made of real mouse moves.

import { callsOf } from './helpers.js';
import { openPage } from './page.js';

// The argument objects of every recorded call of one command.
export async function argsOf(page, command) {
  return (await callsOf(page, command)).map((call) => call.args);
}

// Waits for a call of the command whose arguments hold every given key with
// the given value.
export function waitForCall(page, command, subset = {}) {
  return page.waitForFunction(
    ([name, wanted]) => window.__calls.some((c) => c.command === name
      && Object.entries(wanted).every(([k, v]) => JSON.stringify(c.args?.[k]) === JSON.stringify(v))),
    [command, subset],
  );
}

export function clearCalls(page) {
  return page.evaluate(() => { window.__calls.length = 0; });
}

// Sends a host event the way the host does.
export function dispatch(page, event, payload = null) {
  return page.evaluate(([name, value]) => window.__driftpocket.dispatch(name, value), [event, payload]);
}

export async function box(page, selector) {
  const found = await page.locator(selector).first().boundingBox();
  if (!found) throw new Error(`not laid out: ${selector}`);
  return found;
}

// Presses at one point, moves in small steps to another, releases.
export async function drag(page, from, to, { steps = 12, hold } = {}) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let i = 1; i <= steps; i++) {
    await page.mouse.move(from.x + ((to.x - from.x) * i) / steps, from.y + ((to.y - from.y) * i) / steps);
  }
  if (hold) await hold();
  await page.mouse.up();
}

// The host handlers most tests need, plus the given ones (source text).
export function handlers(extra = '') {
  return `{
    list_notes: () => window.__notes ?? [],
    get_settings: () => window.__settings ?? ({ shortcut: 'Alt+Cmd+KeyN', theme: 'system', offsetX: 0 }),
    save_note: () => 1,
    panel_margins: () => [32, 8],
    show_link_menu: () => null,
    autostart_is_enabled: () => true,
    ${extra}
  }`;
}

// Waits until the card's latest save holds every text of `includes` and
// none of `excludes`; when it does not come, says what was saved last.
export async function waitForSave(page, id, { includes = [], excludes = [] }) {
  try {
    return await page.waitForFunction(
      ([cardId, yes, no]) => {
        const last = window.__calls.filter((c) => c.command === 'save_note' && c.args.id === cardId).at(-1);
        const text = last?.args.content;
        return text !== undefined && yes.every((t) => text.includes(t)) && no.every((t) => !text.includes(t));
      },
      [id, includes, excludes],
    );
  } catch (error) {
    const last = await page.evaluate((cardId) =>
      window.__calls.filter((c) => c.command === 'save_note' && c.args.id === cardId).at(-1)?.args.content, id).catch(() => undefined);
    error.message += `\ncard ${id}: wanted ${JSON.stringify(includes)}${excludes.length ? `, not ${JSON.stringify(excludes)}` : ''}; last saved ${JSON.stringify(last ?? null)}`;
    throw error;
  }
}

// Waits until no animation runs (the start-up show animation moves things).
export function stillness(page) {
  return page.waitForFunction(() => document.getAnimations().length === 0);
}

// Opens the page and waits for its start-up animation to end, so that
// measured boxes are where they stay.
export async function openSettled(options) {
  const page = await openPage(options);
  await stillness(page);
  return page;
}

// Starts noting whether an element ever takes a class (brief looks such as
// a 500 ms flash are missed by polling under load); read it with classSeen.
export function watchClass(page, selector, name) {
  return page.$eval(selector, (element, cls) => {
    element.__seen ??= new Set();
    new MutationObserver(() => {
      if (element.classList.contains(cls)) element.__seen.add(cls);
    }).observe(element, { attributes: true, attributeFilter: ['class'] });
  }, name);
}

export function classSeen(page, selector, name) {
  return page.$eval(selector, (element, cls) => Boolean(element.__seen?.has(cls)), name);
}
