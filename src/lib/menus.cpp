// Placeholder bodies: this module is being written; every command answers "not available yet".
#include "lib/menus.h"

namespace dp {
Menu build_status_menu(bool, std::optional<std::string>) { return {}; }
Menu build_link_menu() { return {}; }
void on_menu_event(App&, std::string_view) {}
Result<void> show_bar_menu(App&) { return fail("not available yet"); }
Result<void> show_link_menu(App&) { return fail("not available yet"); }
}  // namespace dp
