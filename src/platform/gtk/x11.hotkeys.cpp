#include "platform/gtk/x11.hotkeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "lib/accelerator.h"
#include "platform/gtk/x11.key_positions.h"

namespace dp::gtk {

namespace {

struct ModifierMapDeleter {
  void operator()(XModifierKeymap* map) const { XFreeModifiermap(map); }
};

// The modifier bit that a key such as Num_Lock or Super_L sets in this
// server's keymap; `fallback` when no modifier carries it.
unsigned modifier_mask(Display* display, KeySym keysym, unsigned fallback) {
  KeyCode keycode = XKeysymToKeycode(display, keysym);
  if (keycode == 0) return fallback;
  std::unique_ptr<XModifierKeymap, ModifierMapDeleter> map(XGetModifierMapping(display));
  if (!map) return fallback;
  for (int i = 0; i < 8 * map->max_keypermod; ++i)
    if (map->modifiermap[i] == keycode) return 1u << (i / map->max_keypermod);
  return fallback;
}

Display* xdisplay(GdkDisplay* display) { return GDK_DISPLAY_XDISPLAY(display); }

struct KeyboardDeleter {
  void operator()(XkbDescPtr keyboard) const { XkbFreeKeyboard(keyboard, 0, True); }
};

// The keycode of the key at an XKB position; 0 when the keyboard has none there.
KeyCode keycode_at(Display* display, std::string_view position) {
  std::unique_ptr<XkbDescRec, KeyboardDeleter> keyboard(XkbGetMap(display, 0, XkbUseCoreKbd));
  if (!keyboard || XkbGetNames(display, XkbKeyNamesMask, keyboard.get()) != Success || !keyboard->names ||
      !keyboard->names->keys)
    return 0;
  for (int keycode = keyboard->min_key_code; keycode <= keyboard->max_key_code; ++keycode) {
    const char* name = keyboard->names->keys[keycode].name;
    if (std::string_view(name, strnlen(name, XkbKeyNameLength)) == position) return static_cast<KeyCode>(keycode);
  }
  return 0;
}

// The physical key the accelerator names, wherever the layout puts its
// symbol; keys without a fixed place (media keys) by their symbol.
KeyCode keycode_of(Display* display, const Accelerator& accelerator) {
  if (auto position = xkb_position(accelerator.code))
    if (KeyCode keycode = keycode_at(display, *position)) return keycode;
  KeySym keysym = XStringToKeysym(accelerator.keysym.c_str());
  return keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
}

}  // namespace

X11Hotkeys::X11Hotkeys(GdkDisplay* display, std::function<void(KeyState)> on_key)
    : display_(display), root_(gdk_get_default_root_window()), on_key_(std::move(on_key)) {
  if (!GDK_IS_X11_DISPLAY(display_)) return;
  Bool supported = False;
  XkbSetDetectableAutoRepeat(xdisplay(display_), True, &supported);
  detectable_repeat_ = supported == True;
  gdk_window_add_filter(nullptr, &X11Hotkeys::filter, this);
}

X11Hotkeys::~X11Hotkeys() {
  if (!GDK_IS_X11_DISPLAY(display_)) return;
  remove_all();
  gdk_window_remove_filter(nullptr, &X11Hotkeys::filter, this);
}

std::vector<unsigned> X11Hotkeys::lock_variants() const {
  unsigned num_lock = modifier_mask(xdisplay(display_), XK_Num_Lock, Mod2Mask);
  return {0, LockMask, num_lock, LockMask | num_lock};
}

Result<void> X11Hotkeys::add(std::string_view accelerator) {
  auto parsed = parse_accelerator(accelerator);
  if (!parsed) return parsed.failure();
  if (!GDK_IS_X11_DISPLAY(display_)) return fail("Unable to register hotkey: global shortcuts need an X11 display");

  Display* x = xdisplay(display_);
  KeyCode keycode = keycode_of(x, *parsed);
  if (keycode == 0) return fail("Unable to register hotkey: no key on this keyboard for " + parsed->code);

  unsigned modifiers = 0;
  if (parsed->ctrl) modifiers |= ControlMask;
  if (parsed->shift) modifiers |= ShiftMask;
  if (parsed->alt) modifiers |= modifier_mask(x, XK_Alt_L, Mod1Mask);
  if (parsed->super) modifiers |= modifier_mask(x, XK_Super_L, Mod4Mask);

  Window root = GDK_WINDOW_XID(root_);
  std::vector<Grab> added;
  gdk_x11_display_error_trap_push(display_);
  for (unsigned variant : lock_variants()) {
    added.push_back({keycode, modifiers | variant});
    XGrabKey(x, keycode, modifiers | variant, root, False, GrabModeAsync, GrabModeAsync);
  }
  // Waits for the server's answers: a combination another client holds comes back as BadAccess.
  if (gdk_x11_display_error_trap_pop(display_) != 0) {
    for (const auto& grab : added) ungrab(grab);
    return fail("Unable to register hotkey: XGrabKey failed for " + parsed->code);
  }
  grabs_.insert(grabs_.end(), added.begin(), added.end());
  return {};
}

void X11Hotkeys::ungrab(const Grab& grab) {
  gdk_x11_display_error_trap_push(display_);
  XUngrabKey(xdisplay(display_), grab.keycode, grab.modifiers, GDK_WINDOW_XID(root_));
  gdk_x11_display_error_trap_pop_ignored(display_);
}

void X11Hotkeys::remove_all() {
  for (const auto& grab : grabs_) ungrab(grab);
  grabs_.clear();
  held_keycode_.reset();
  // Released on the server before the caller goes on, so the keys reach others at once.
  if (GDK_IS_X11_DISPLAY(display_)) XSync(xdisplay(display_), False);
}

bool X11Hotkeys::focus_within(GdkWindow* window) const {
  if (!window || !GDK_IS_X11_DISPLAY(display_)) return false;
  Display* x = xdisplay(display_);
  gdk_x11_display_error_trap_push(display_);  // the focus may be on a window that is going away
  Window focus = None;
  int revert_to = 0;
  XGetInputFocus(x, &focus, &revert_to);
  bool within = false;
  // GDK gives toplevels a child window that takes the focus: walk up from it.
  for (Window at = focus; at != None && at != PointerRoot;) {
    if (at == GDK_WINDOW_XID(window)) {
      within = true;
      break;
    }
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, at, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    if (parent == root) break;
    at = parent;
  }
  gdk_x11_display_error_trap_pop_ignored(display_);
  return within;
}

GdkFilterReturn X11Hotkeys::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  return static_cast<X11Hotkeys*>(self)->handle(xevent);
}

GdkFilterReturn X11Hotkeys::handle(void* raw) {
  auto* event = static_cast<XEvent*>(raw);
  if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
  const XKeyEvent& key = event->xkey;
  if (key.window != GDK_WINDOW_XID(root_)) return GDK_FILTER_CONTINUE;

  if (event->type == KeyPress) {
    bool ours = std::any_of(grabs_.begin(), grabs_.end(), [&](const Grab& g) {
      return g.keycode == key.keycode && g.modifiers == (key.state & 0xff);
    });
    if (!ours) return GDK_FILTER_CONTINUE;
    if (held_keycode_ == key.keycode) return GDK_FILTER_REMOVE;  // key repeat
    held_keycode_ = key.keycode;
    on_key_(KeyState::pressed);
    return GDK_FILTER_REMOVE;
  }

  // The release may come with other modifiers than the press (the user let
  // go of a modifier first), so only the key itself is compared.
  if (held_keycode_ != key.keycode) return GDK_FILTER_CONTINUE;
  if (!detectable_repeat_) {
    // Without detectable repeat a held key sends release/press pairs with one time stamp.
    Display* x = xdisplay(display_);
    if (XEventsQueued(x, QueuedAfterReading) > 0) {
      XEvent next;
      XPeekEvent(x, &next);
      if (next.type == KeyPress && next.xkey.keycode == key.keycode && next.xkey.time == key.time)
        return GDK_FILTER_REMOVE;
    }
  }
  held_keycode_.reset();
  on_key_(KeyState::released);
  return GDK_FILTER_REMOVE;
}

}  // namespace dp::gtk
