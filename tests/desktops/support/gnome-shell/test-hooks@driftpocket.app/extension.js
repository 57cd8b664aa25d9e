// For Driftpocket's desktop tests only. The tests talk to it through the
// Shell's Eval method, which it opens (unsafe mode) together with the
// Screenshot interface; they call the functions it puts in
// global.driftpocketTests. It also shows the desktop at start instead of the
// overview (which hides every window) and keeps notification banners from
// covering the screen in screenshots.
const { Clutter, GLib } = imports.gi;
const Main = imports.ui.main;

let pointer = null;
let keyboard = null;

// Virtual devices take the monotonic clock's microseconds; each event a
// little after the last.
let clock = 0;
const now = () => (clock = Math.max(clock + 1000, GLib.get_monotonic_time()));

const hooks = {
  move(x, y) {
    pointer.notify_absolute_motion(now(), x, y);
  },
  button(pressed) {
    pointer.notify_button(now(), Clutter.BUTTON_PRIMARY, pressed ? Clutter.ButtonState.PRESSED : Clutter.ButtonState.RELEASED);
  },
  key(keyval) {
    keyboard.notify_keyval(now(), keyval, Clutter.KeyState.PRESSED);
    keyboard.notify_keyval(now(), keyval, Clutter.KeyState.RELEASED);
  },
  // Latin-1 characters, whose X key symbols are their code points.
  type(text) {
    for (const character of text) hooks.key(character.codePointAt(0));
  },
  // The screen rectangle of an actor, as [x, y, width, height].
  rectOf(actor) {
    const [x, y] = actor.get_transformed_position();
    const [width, height] = actor.get_transformed_size();
    return [Math.round(x), Math.round(y), Math.round(width), Math.round(height)];
  },
};

function init() {}

function enable() {
  global.context.unsafe_mode = true;
  const seat = Clutter.get_default_backend().get_default_seat();
  pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
  keyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
  global.driftpocketTests = hooks;
  Main.messageTray.bannerBlocked = true;
  if (Main.layoutManager._startingUp)
    Main.layoutManager.connect('startup-complete', () => Main.overview.hide());
  else
    Main.overview.hide();
}

function disable() {
  delete global.driftpocketTests;
  pointer = keyboard = null;
}
