// Click-through outside the page's content, hover and cursor while in the background.
#pragma once

#include <string_view>

#include "settings/app_state.h"

namespace dp {
struct App;
}

namespace dp::panel {

// Commands.
void set_content_bounds(App& app, ContentBounds bounds);
void set_cursor(App& app, std::string_view name);

// Starts the pointer watcher on a thread of its own; it runs until the process ends.
void start_pointer_watcher(App& app);

}  // namespace dp::panel
