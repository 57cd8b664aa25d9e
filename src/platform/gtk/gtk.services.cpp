// The platform's tray, menus, global shortcut and dialogs, on the UI thread.
#include <cstdlib>

#include "platform/gtk/gtk.dialogs.h"
#include "platform/gtk/gtk.menus.h"
#include "platform/gtk/gtk.platform.h"

namespace dp::gtk {

// Each handler is checked before it is called because an empty std::function would throw; the same
// check guards every callback in this file.
void GtkPlatform::install_main_menu_keys() {
  gtk::install_main_menu_keys(
      window_, [this](const std::string& id) { if (handlers_.menu_chosen) handlers_.menu_chosen(id); },
      [this] { if (handlers_.panel_close_requested) handlers_.panel_close_requested(); });
}

// The item is built synchronously so that its construction finishes before this returns; xembed is
// true only on the X11 backend, so the tray-icon fallback can appear nowhere else.
Result<void> GtkPlatform::create_status_item(const Menu& menu) {
  return on_ui([&]() -> Result<void> {
    status_item_ = std::make_unique<StatusItem>(
        menu, StatusItem::Handlers{
                  .clicked = [this] { if (handlers_.status_item_clicked) handlers_.status_item_clicked(); },
                  .chosen = [this](const std::string& id) { if (handlers_.menu_chosen) handlers_.menu_chosen(id); },
              },
        backend_ == DisplayBackend::x11);
    return {};
  });
}

void GtkPlatform::set_status_title(std::string_view title) {
  // The title is copied into the lambda because the string_view need not outlive this call, and
  // the lambda may run after it returns.
  on_ui_later([this, title = std::string(title)] {
    if (status_item_) status_item_->set_label(title);
  });
}

void GtkPlatform::set_toggle_accelerator(std::string_view accelerator) {
  on_ui_later([this, accelerator = std::string(accelerator)] {
    if (status_item_) status_item_->set_accelerator("toggle", accelerator);
  });
}

Result<void> GtkPlatform::popup_menu(const Menu& menu) {
  return on_ui([&]() -> Result<void> {
    // A popup needs a window to anchor to, so with no panel the call fails rather than showing a
    // menu nowhere.
    if (!window_) return fail("there is no panel to show the menu over");
    GtkWidget* widget = build_menu(menu, [this](const std::string& id) {
      if (handlers_.menu_chosen) handlers_.menu_chosen(id);
    });
    // A fresh menu is built for each popup, and destroy frees it when it closes, so repeated
    // popups do not pile up widgets.
    return popup_at_pointer(widget, window_, AfterClose::destroy);
  });
}

Result<void> GtkPlatform::register_hotkey(std::string_view accelerator) {
  return on_ui([&]() -> Result<void> {
    // The portal is tried only on the first registration; if connect gives nothing, every later
    // call goes straight to the X11 path below.
    if (!shortcut_service_picked_) {
      shortcut_service_picked_ = true;
      portal_shortcuts_ = PortalShortcuts::connect([this](KeyState state) {
        if (handlers_.hotkey) handlers_.hotkey(state);
      });
    }
    if (portal_shortcuts_) return portal_shortcuts_->add(accelerator);
    // Key grabs are X11's: a Wayland compositor binds keys only in its own
    // settings, and under XWayland a grab sees the keys only while one of
    // XWayland's windows has focus, which is no global shortcut.
    const char* wayland_session = std::getenv("WAYLAND_DISPLAY");
    // A non-empty WAYLAND_DISPLAY counts as Wayland even when GDK runs on X11, which is the
    // XWayland case; an empty variable does not count.
    if (backend_ == DisplayBackend::wayland || (wayland_session && *wayland_session))
      return fail("Unable to register hotkey: " + std::string(kBoundInDesktopSettings));
    // One X11Hotkeys object is made on first need and then holds every later accelerator.
    if (!hotkeys_)
      hotkeys_ = std::make_unique<X11Hotkeys>(gdk_display_get_default(), [this](KeyState state) {
        // shortcut_held_ is kept only on this path; portal shortcuts do not update it.
        shortcut_held_ = state == KeyState::pressed;
        if (handlers_.hotkey) handlers_.hotkey(state);
      });
    return hotkeys_->add(accelerator);
  });
}

void GtkPlatform::unregister_hotkeys() {
  // Both services are cleared, because either or both may hold registrations.
  on_ui([this] {
    if (portal_shortcuts_) portal_shortcuts_->remove_all();
    if (hotkeys_) hotkeys_->remove_all();
  });
}

void GtkPlatform::show_message(DialogStyle style, std::string_view title, std::string_view text) {
  on_ui([&] { run_message_dialog(style, title, text); });
}

bool GtkPlatform::ask(std::string_view title, std::string_view text, std::string_view confirm,
                      std::string_view cancel) {
  return on_ui([&] { return run_question_dialog(title, text, confirm, cancel); });
}

void GtkPlatform::show_about() {
  // Nothing is waited for or returned, unlike show_message and ask above.
  on_ui_later([] { show_about_dialog(); });
}

}  // namespace dp::gtk
