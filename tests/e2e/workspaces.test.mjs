// The panel on a desktop with several workspaces: it stays on every one,
// out of task bars and pagers, and the shortcut shows it where the user is.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { activatePanel, panelWindow, startDesktop, startProgram, waitFor, waitViewable } from './desktop.mjs';

describe('a desktop with two workspaces', () => {
  let desktop;
  let app;

  const press = () => desktop.x('xdotool', 'key', 'super+alt+n');
  const currentDesktop = async () => Number((await desktop.x('xdotool', 'get_desktop')).trim());
  const switchTo = async (number) => {
    await desktop.x('xdotool', 'set_desktop', number);
    await waitFor(async () => (await currentDesktop()) === number, { message: `workspace ${number}` });
  };

  before(async () => {
    desktop = await startDesktop({ desktops: 2 });
    app = await startProgram(desktop);
    await waitViewable(desktop, true, 'the panel shown at start');
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  test('the window manager keeps the panel on all workspaces and out of task bars and pagers', async () => {
    const { id } = await panelWindow(desktop);
    const state = await desktop.x('xprop', '-id', id, '_NET_WM_STATE', '_NET_WM_DESKTOP');
    for (const flag of ['_NET_WM_STATE_SKIP_TASKBAR', '_NET_WM_STATE_SKIP_PAGER'])
      assert.match(state, new RegExp(flag), state);
    // All workspaces, the way the window manager records a sticky window.
    assert.match(state, /_NET_WM_DESKTOP\(CARDINAL\) = 4294967295/, state);
  });

  test('a shown panel is still on screen after a switch, and the shortcut hides and shows it there', async () => {
    await switchTo(1);
    await waitViewable(desktop, true, 'the panel on workspace 1');
    await activatePanel(desktop);
    await press();
    await waitViewable(desktop, false, 'the panel hidden on workspace 1');
    await press();
    await waitViewable(desktop, true, 'the panel shown on workspace 1');
    assert.equal(await currentDesktop(), 1);
  });

  test('a panel hidden on one workspace is shown on the next one the user switched to', async () => {
    await activatePanel(desktop);
    await press();
    await waitViewable(desktop, false, 'the panel hidden on workspace 1');
    await switchTo(0);
    await press();
    await waitViewable(desktop, true, 'the panel shown on workspace 0');
    assert.equal(await currentDesktop(), 0, 'the show did not take the user to another workspace');
    await switchTo(1);
    await activatePanel(desktop);
    await press();
    await waitViewable(desktop, false, 'hidden by the first press on workspace 1');
    await press();
    await waitViewable(desktop, true, 'shown by the second press on workspace 1');
    assert.equal(await currentDesktop(), 1);
  });
});
