// The global shortcut on X11: passive key grabs on the root window of GDK's
// own X connection, whose events arrive through a GDK event filter on the UI
// thread's main loop.
#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/platform.h"

namespace dp::gtk {

class X11Hotkeys {
 public:
  // on_key is called on the UI thread for every press and release of a
  // grabbed combination; key repeat while it is held is not reported.
  X11Hotkeys(GdkDisplay* display, std::function<void(KeyState)> on_key);
  ~X11Hotkeys();
  X11Hotkeys(const X11Hotkeys&) = delete;
  X11Hotkeys& operator=(const X11Hotkeys&) = delete;

  // Grabs the combination (also with Caps Lock and Num Lock on). Fails with
  // the accelerator reader's text, or "Unable to register hotkey: …" when the
  // X server refuses it, typically because another client holds it.
  Result<void> add(std::string_view accelerator);
  // Releases every combination this object grabbed.
  void remove_all();

  // True between the press and the release of a grabbed combination.
  bool key_held() const { return held_keycode_.has_value(); }
  // Whether the X server's input focus is on the window or inside it.
  bool focus_within(GdkWindow* window) const;

 private:
  struct Grab {
    unsigned keycode;
    unsigned modifiers;
  };

  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  GdkFilterReturn handle(void* xevent);
  std::vector<unsigned> lock_variants() const;
  void ungrab(const Grab& grab);

  GdkDisplay* display_;
  GdkWindow* root_;
  std::function<void(KeyState)> on_key_;
  std::vector<Grab> grabs_;
  std::optional<unsigned> held_keycode_;  // the grabbed key that is down now
  bool detectable_repeat_ = false;
};

}  // namespace dp::gtk
