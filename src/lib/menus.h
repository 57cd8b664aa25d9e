// The status menu, the bar menu, the link menu and what their items do.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/platform.h"

namespace dp {

struct App;

Menu build_status_menu(bool include_toggle, std::optional<std::string> toggle_accelerator);
Menu build_link_menu();

void on_menu_event(App& app, std::string_view id);

// Commands.
Result<void> show_bar_menu(App& app);
Result<void> show_link_menu(App& app);

}  // namespace dp
