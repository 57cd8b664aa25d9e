// The global shortcut on a Wayland session: bound through a stand-in desktop
// portal on the test's session bus (tests/e2e/support/stub_portal.cpp), whose
// Activated signal toggles the real panel.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { activatePanel, bundleId, call, startDesktop, startProgram, waitFor, waitViewable } from './desktop.mjs';
import { gdbus, keyGrabber, stubPortal } from './support/tray.mjs';

const portalPath = '/org/freedesktop/portal/desktop';

describe('the global shortcut through the desktop portal', () => {
  let desktop;
  let portal;
  let app;

  const calls = () => portal.output.split('\n').filter((line) => line && line !== 'ready');
  const press = () => gdbus(desktop, 'org.freedesktop.portal.Desktop', portalPath, 'app.driftpocket.StubPortal.Press');
  const answerBinds = (code) =>
    gdbus(desktop, 'org.freedesktop.portal.Desktop', portalPath, 'app.driftpocket.StubPortal.AnswerBinds', String(code));
  const bindNothing = (nothing) =>
    gdbus(desktop, 'org.freedesktop.portal.Desktop', portalPath, 'app.driftpocket.StubPortal.BindNothing', String(nothing));

  before(async () => {
    // XWayland's X server stands in for the display; the session says Wayland.
    desktop = await startDesktop({ env: { XDG_SESSION_TYPE: 'wayland' } });
    portal = desktop.spawn(stubPortal, []);
    await waitFor(() => portal.output.includes('ready\n'), { message: 'the stub portal' });
    app = await startProgram(desktop);
    await waitViewable(desktop, true, 'the panel shown at start');
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  test('the program registers its application id, then binds the stored shortcut in a session', async () => {
    await waitFor(() => calls().some((line) => line.startsWith('BindShortcuts')), { message: 'the bind' });
    const [register, create, bind] = calls();
    assert.equal(register, `Register ${bundleId}`);
    const session = create.match(/^CreateSession (\/org\/freedesktop\/portal\/desktop\/session\/\S+)$/)?.[1];
    assert.ok(session, create);
    assert.equal(bind, `BindShortcuts ${session} toggle ALT+LOGO+n Show or hide Driftpocket`);
  });

  test('no X11 grab is made: another X client can take the same keys', async () => {
    const other = desktop.spawn(keyGrabber, ['n', 'alt', 'super']);
    await waitFor(() => other.output.includes('grabbed'), { message: 'the other client to grab Alt+Super+N' });
    other.kill('SIGTERM');
    await other.exited;
  });

  test('Activated from the portal toggles the panel', async () => {
    await activatePanel(desktop);
    await press();
    await waitViewable(desktop, false, 'the panel hidden by the portal shortcut');
    await press();
    await waitViewable(desktop, true, 'the panel shown by the portal shortcut');
  });

  test('a new shortcut closes the old session and is bound in a new one', async () => {
    const before = calls().length;
    const answer = await call(app.driver, 'set_shortcut', { shortcut: 'Ctrl+Shift+Digit5' });
    assert.equal(answer.value?.shortcut, 'Ctrl+Shift+Digit5');
    // The stand-in's report may reach us a moment after its answer.
    const added = await waitFor(() => calls().length >= before + 3 && calls().slice(before), { message: 'the calls' });
    const oldSession = calls().slice(0, before).findLast((line) => line.startsWith('CreateSession')).split(' ')[1];
    assert.equal(added[0], `Close ${oldSession}`);
    const session = added[1].split(' ')[1];
    assert.notEqual(session, oldSession);
    assert.equal(added[2], `BindShortcuts ${session} toggle CTRL+SHIFT+5 Show or hide Driftpocket`);
    await activatePanel(desktop);
    await press();
    await waitViewable(desktop, false, 'the panel hidden through the new session');
    await press();
    await waitViewable(desktop, true, 'the panel shown through the new session');
  });

  test('a cancelled bind is reported as the shortcut not registered and changes no setting', async () => {
    await answerBinds(1);
    try {
      assert.deepEqual(await call(app.driver, 'set_shortcut', { shortcut: 'Ctrl+Alt+KeyK' }), {
        error: 'Unable to register hotkey: binding KeyK was cancelled',
      });
      assert.equal((await call(app.driver, 'get_settings')).value.shortcut, 'Ctrl+Shift+Digit5');
    } finally {
      await answerBinds(0);
    }
    // Resuming binds the stored shortcut again.
    assert.deepEqual(await call(app.driver, 'suspend_shortcut', { suspend: false }), { value: null });
    await waitFor(() => / toggle CTRL\+SHIFT\+5 /.test(calls().at(-1)), { message: 'the stored shortcut bound again' });
    await activatePanel(desktop);
    await press();
    await waitViewable(desktop, false, 'the panel hidden by the resumed shortcut');
  });

  // KDE Plasma 5.27's portal answers so: granted, with nothing bound.
  test('a bind granted with the shortcut left out is reported as bound in the desktop settings, and changes no setting',
    async () => {
      await bindNothing(true);
      try {
        const before = calls().length;
        assert.deepEqual(await call(app.driver, 'set_shortcut', { shortcut: 'Ctrl+Alt+KeyJ' }), {
          error: 'Unable to register hotkey: this desktop binds global shortcuts only in its own settings, ' +
            'where the keys can run driftpocket --toggle',
        });
        assert.equal((await call(app.driver, 'get_settings')).value.shortcut, 'Ctrl+Shift+Digit5');
        // The empty session is closed rather than kept.
        const session = calls().slice(before).find((line) => / toggle CTRL\+ALT\+j /.test(line))?.split(' ')[1];
        assert.ok(session, calls().slice(before).join('\n'));
        await waitFor(() => calls().includes(`Close ${session}`), { message: 'the session closed' });
      } finally {
        await bindNothing(false);
      }
    });
});
