// The program's life: quitting through the page, a second launch, and the
// automation switch.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { chmod, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import {
  alive, call, createSession, descendantNamed, panelWindow, program, recordEvents, recordedEvents, startDesktop, startDriver, startProgram, waitFor,
} from './desktop.mjs';

describe('quitting and launching again', () => {
  let desktop;
  let app;
  let exitFile;

  before(async () => {
    desktop = await startDesktop();
    // The driver starts the program through this wrapper, which keeps its exit code.
    exitFile = join(desktop.home, 'exit-code');
    const launcher = join(desktop.home, 'launch');
    await writeFile(launcher, `#!/bin/sh\n"${program}" "$@"\necho $? > "${exitFile}"\n`);
    await chmod(launcher, 0o755);
    app = await startProgram(desktop, { binary: launcher });
  });

  after(async () => {
    await app?.stop();
    await desktop?.stop();
  });

  test('a second launch shows the running panel and ends with code 0', async () => {
    const { driver } = app;
    await recordEvents(driver);
    await call(driver, 'hide_panel');
    await call(driver, 'finish_hide');
    await waitFor(async () => !(await panelWindow(desktop))?.viewable, { message: 'the panel hidden' });

    const second = desktop.spawn(program, []);
    assert.deepEqual(await second.exited, { code: 0, signal: null });
    await waitFor(async () => (await panelWindow(desktop))?.viewable, { message: 'the panel shown again' });
    const names = (await recordedEvents(driver)).map((e) => e.event).filter((name) => name.startsWith('panel-'));
    assert.equal(names.at(-1), 'panel-shown');
    assert.ok(alive(app.pid), 'the first instance runs on');
  });

  test('quit-requested that the page never answers ends the program with 0 after about 1.5 s', async () => {
    const { driver } = app;
    await recordEvents(driver, ['quit-requested']);
    const asked = Date.now();
    process.kill(app.pid, 'SIGTERM');  // the session asks the program to end
    await waitFor(async () => (await recordedEvents(driver)).some((e) => e.event === 'quit-requested'), {
      message: 'quit-requested',
    });
    const code = await waitFor(() => readFile(exitFile, 'utf8').catch(() => ''), { message: 'the program to end' });
    const waited = Date.now() - asked;
    assert.equal(code.trim(), '0');
    assert.ok(waited >= 1400 && waited < 6000, `ended after ${waited} ms`);
  });
});

describe('without --automation', () => {
  let desktop;
  before(async () => {
    desktop = await startDesktop();
  });
  after(async () => {
    await desktop?.stop();
  });

  test('WebKitWebDriver cannot drive the program', async () => {
    const { url, process: driverProcess } = await startDriver(desktop);
    // The program starts, but its web view never offers itself to the driver.
    const session = createSession(url, program, []).getSession();
    const outcome = await Promise.race([
      session.then(() => 'driven', () => 'refused'),
      waitFor(async () => {
        const pid = await descendantNamed(driverProcess.pid, 'driftpocket');
        return pid && (await panelWindow(desktop))?.viewable && 'running';
      }, { message: 'the program to start' }).then(async (state) => {
        // Running and shown: give the driver a moment to reach it anyway.
        return Promise.race([session.then(() => 'driven', () => 'refused'), new Promise((r) => setTimeout(() => r(state), 3000))]);
      }),
    ]);
    assert.notEqual(outcome, 'driven');
  });
});
