// Stand-ins for the tray, menus, global shortcut and dialogs until their
// backends land; each fails or does nothing in the plainest way.
#include <cstdio>

#include "platform/gtk/gtk.platform.h"

namespace dp::gtk {

Result<void> GtkPlatform::create_status_item(const Menu&) { return {}; }
void GtkPlatform::set_status_title(std::string_view) {}
void GtkPlatform::set_toggle_accelerator(std::string_view) {}
Result<void> GtkPlatform::popup_menu(const Menu&) { return fail("menus are not available yet"); }

Result<void> GtkPlatform::register_hotkey(std::string_view) { return fail("global shortcuts are not available yet"); }
void GtkPlatform::unregister_hotkeys() {}

void GtkPlatform::show_message(DialogStyle, std::string_view title, std::string_view text) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(), static_cast<int>(text.size()),
               text.data());
}
bool GtkPlatform::ask(std::string_view title, std::string_view text, std::string_view, std::string_view) {
  show_message(DialogStyle::info, title, text);
  return false;
}
void GtkPlatform::show_about() {}

}  // namespace dp::gtk
