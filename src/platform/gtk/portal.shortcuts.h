// The global shortcut on Wayland: X11 key grabs under XWayland see keys only
// while an X11 window has focus, so where the session bus offers the desktop
// portal's GlobalShortcuts interface (KDE Plasma 6, GNOME 48+, Hyprland) the
// shortcut is bound there instead.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/gtk/gtk.object.h"
#include "platform/platform.h"

namespace dp::gtk {

// Why no global shortcut can be bound where the desktop keeps that to its own
// settings, after "Unable to register hotkey: ".
inline constexpr std::string_view kBoundInDesktopSettings =
    "this desktop binds global shortcuts only in its own settings, where the keys can run driftpocket --toggle";

class PortalShortcuts {
 public:
  // A client when this is a Wayland session and the session bus offers the
  // interface; null otherwise. on_key is called on the UI thread for every
  // activation (pressed) and deactivation (released) of the bound shortcut.
  // Made on the UI thread, whose main context receives the signals.
  static std::unique_ptr<PortalShortcuts> connect(std::function<void(KeyState)> on_key);
  ~PortalShortcuts();
  PortalShortcuts(const PortalShortcuts&) = delete;
  PortalShortcuts& operator=(const PortalShortcuts&) = delete;

  // Binds the combination in a session of its own, the accelerator as the
  // preferred trigger; waits for the portal's answer (it may ask the user).
  // Fails with the accelerator reader's text, or "Unable to register hotkey:
  // …" when the portal refuses, the user cancels, the call fails or the
  // portal grants the request with the shortcut left out of what it bound.
  Result<void> add(std::string_view accelerator);
  // Closes the session, which releases its shortcut.
  void remove_all();

 private:
  PortalShortcuts(Ref<GDBusConnection> bus, std::function<void(KeyState)> on_key);

  struct Answer {
    guint32 response = 2;  // 0 granted, 1 cancelled by the user, 2 refused otherwise
    std::shared_ptr<GVariant> results;
  };
  // Calls a method that answers through a Request object and waits for its
  // Response; arguments builds the call's parameters around the handle token.
  Result<Answer> request(const char* method, const std::function<GVariant*(const std::string& token)>& arguments);
  void on_signal(const char* name, GVariant* parameters);

  Ref<GDBusConnection> bus_;
  std::function<void(KeyState)> on_key_;
  std::string session_;  // the bound session's handle; empty when none
  guint subscription_ = 0;
  unsigned next_token_ = 0;
};

}  // namespace dp::gtk
