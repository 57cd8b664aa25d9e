// Placeholder bodies: this module is being written; every command answers "not available yet".
#include "panel/pointer.h"

#include "lib/app.h"

namespace dp::panel {
void set_content_bounds(App& app, ContentBounds bounds) { app.state->content_bounds.set(bounds); }
void set_cursor(App&, std::string_view) {}
void start_pointer_watcher(App&) {}
}  // namespace dp::panel
