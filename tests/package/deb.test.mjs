// The Debian package as a user gets it: made by CPack from this build,
// checked with Debian's own validators, unpacked into a temporary root and
// started from there.
//
//   DRIFTPOCKET_BUILD_DIR  the configured and built tree (set by ctest)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { bundleId, call, panelWindow, startDesktop, startProgram, waitFor } from '../e2e/desktop.mjs';

const run = promisify(execFile);
const buildDir = process.env.DRIFTPOCKET_BUILD_DIR;

// Runs a tool and answers its exit code with everything it wrote.
async function check(command, ...args) {
  try {
    const { stdout, stderr } = await run(command, args, { maxBuffer: 16 << 20 });
    return { code: 0, output: stdout + stderr };
  } catch (error) {
    if (typeof error.code !== 'number') throw error;
    return { code: error.code, output: error.stdout + error.stderr };
  }
}

describe('the Debian package', () => {
  let work;
  let deb;
  let root;

  before(async () => {
    work = await mkdtemp(join(tmpdir(), 'driftpocket-deb-'));
    // gzip instead of the release's xz: the same package, made in a fraction of the time.
    await run('cpack', ['--config', join(buildDir, 'CPackConfig.cmake'), '-B', work, '-D', 'CPACK_DEBIAN_COMPRESSION_TYPE=gzip'],
      { maxBuffer: 16 << 20 });
    deb = join(work, (await readdir(work)).find((name) => name.endsWith('.deb')));
    root = join(work, 'root');
    await run('dpkg-deb', ['-x', deb, root]);
  });

  after(async () => {
    if (work) await rm(work, { recursive: true, force: true });
  });

  test('installs the program, its desktop entry, icons, metadata and documents under /usr', async () => {
    const listed = (await run('dpkg-deb', ['--contents', deb])).stdout;
    const files = listed.split('\n').filter((line) => line.startsWith('-')).map((line) => line.split(/\s+/).at(-1).replace(/^\./, ''));
    assert.deepEqual(files.sort(), [
      '/usr/bin/driftpocket',
      `/usr/share/applications/${bundleId}.desktop`,
      '/usr/share/doc/driftpocket/changelog.gz',
      '/usr/share/doc/driftpocket/copyright',
      `/usr/share/icons/hicolor/scalable/apps/${bundleId}.svg`,
      `/usr/share/icons/hicolor/symbolic/apps/${bundleId}-symbolic.svg`,
      '/usr/share/man/man1/driftpocket.1.gz',
      `/usr/share/metainfo/${bundleId}.metainfo.xml`,
    ]);
    assert.ok(listed.split('\n').filter(Boolean).every((line) => line.includes(' root/root ')), listed);
    // Found by dpkg-shlibdeps from the libraries the program links.
    const depends = (await run('dpkg-deb', ['--field', deb, 'Depends'])).stdout;
    for (const library of ['libgtk-3-0', 'libwebkit2gtk-4.1-0', 'libcurl4', 'libsodium23', 'libarchive13', 'xclip', 'xdg-utils'])
      assert.match(depends, new RegExp(`\\b${library}\\b`), depends);
  });

  test('passes lintian with no errors', async () => {
    const { output } = await check('lintian', '--no-tag-display-limit', deb);
    const errors = output.split('\n').filter((line) => line.startsWith('E:'));
    assert.deepEqual(errors, [], output);
  });

  test("the desktop entry and the metadata pass the desktop's validators", async () => {
    const entry = await check('desktop-file-validate', join(root, `usr/share/applications/${bundleId}.desktop`));
    assert.deepEqual(entry, { code: 0, output: '' });
    const metainfo = await check('appstreamcli', 'validate', '--no-net', join(root, `usr/share/metainfo/${bundleId}.metainfo.xml`));
    assert.equal(metainfo.code, 0, metainfo.output);
    const entryText = await readFile(join(root, `usr/share/applications/${bundleId}.desktop`), 'utf8');
    assert.match(entryText, /^Exec=driftpocket$/m);
    assert.match(entryText, /^\[Desktop Action Toggle\]\nName=.+\nExec=driftpocket --toggle$/m);
  });

  test('the packaged program knows the package manager installed it', async () => {
    const program = await readFile(join(root, 'usr/bin/driftpocket'));
    assert.ok(program.includes(Buffer.from('DRIFTPOCKET_BUNDLE_KIND=deb\0')));
  });

  describe('started from the unpacked tree', () => {
    let desktop;
    let app;
    before(async () => {
      desktop = await startDesktop();
      const today = join(desktop.dataFolder, 'notes', 'today');
      await mkdir(today, { recursive: true });
      await writeFile(join(today, 'packed-card.md'), '# Packed lunch\n\n- [ ] apples\n');
      app = await startProgram(desktop, { binary: join(root, 'usr/bin/driftpocket') });
    });
    after(async () => {
      await app?.stop();
      await desktop?.stop();
    });

    test('shows its panel with the cards of the notes folder', async () => {
      await waitFor(async () => (await panelWindow(desktop))?.viewable, { message: 'the panel shown' });
      await waitFor(() => app.driver.executeScript(
        "return document.querySelector('#list-today')?.textContent.includes('Packed lunch')"), { message: 'the card on the board' });
    });

    test('launch at login starts the installed program with its icon', async () => {
      assert.deepEqual(await call(app.driver, 'autostart_enable'), { value: null });
      const entry = join(desktop.home, '.config/autostart', `${bundleId}.desktop`);
      const text = await readFile(entry, 'utf8');
      assert.match(text, new RegExp(`^Exec="${join(root, 'usr/bin/driftpocket')}"$`, 'm'));
      assert.match(text, new RegExp(`^Icon=${join(root, `usr/share/icons/hicolor/scalable/apps/${bundleId}.svg`)}$`, 'm'));
      assert.deepEqual(await check('desktop-file-validate', entry), { code: 0, output: '' });
    });
  });
});
