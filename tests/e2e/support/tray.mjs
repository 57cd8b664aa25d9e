// The stand-in tray and the item's D-Bus side, shared by the desktop tests.
//
// Helpers built beside the program (out/<build>/tests), or named by:
//   DRIFTPOCKET_STUB_WATCHER  tests/e2e/support/stub_watcher.cpp
//   DRIFTPOCKET_KEY_GRABBER   tests/e2e/support/key_grabber.cpp
//   DRIFTPOCKET_STUB_PORTAL   tests/e2e/support/stub_portal.cpp
import { dirname, join } from 'node:path';
import { program, waitFor } from '../desktop.mjs';

const builtTests = join(dirname(program ?? '.'), '..', 'tests');
const stubWatcher = process.env.DRIFTPOCKET_STUB_WATCHER ?? join(builtTests, 'stub_watcher');
export const keyGrabber = process.env.DRIFTPOCKET_KEY_GRABBER ?? join(builtTests, 'key_grabber');
export const stubPortal = process.env.DRIFTPOCKET_STUB_PORTAL ?? join(builtTests, 'stub_portal');

// Starts the stand-in tray and waits until the bus name is its own.
export async function startWatcher(desktop) {
  const watcher = desktop.spawn(stubWatcher, []);
  await waitFor(() => watcher.output.includes('ready\n'), { message: 'the stub watcher' });
  return watcher;
}

// The bus names of the items the watcher took, in order.
export const registrations = (watcher) => [...watcher.output.matchAll(/^registered (\S+)/gm)].map((m) => m[1]);

export function gdbus(desktop, service, path, method, ...args) {
  return desktop.x('gdbus', 'call', '--session', '--dest', service, '--object-path', path, '--method', method, ...args);
}

export async function itemProperty(desktop, service, name) {
  const text = await gdbus(desktop, service, '/StatusNotifierItem', 'org.freedesktop.DBus.Properties.Get',
    'org.kde.StatusNotifierItem', name);
  return text.trim();  // gdbus's own notation, e.g. (<'12'>,)
}

// The exported menu's items: id, label and shortcut, read from gdbus's text.
export async function menuItems(desktop, service) {
  const text = await gdbus(desktop, service, '/MenuBar', 'com.canonical.dbusmenu.GetLayout', '0', 'int32 -1', '[]');
  return [...text.matchAll(/<\((\d+), \{([^}]*)\}/g)].map(([, id, props]) => ({
    id: Number(id),
    label: props.match(/'label': <'([^']*)'>/)?.[1],
    shortcut: props.match(/'shortcut': <(\[\[[^\]]*\]\])>/)?.[1],
    separator: props.includes("'type': <'separator'>"),
  }));
}
