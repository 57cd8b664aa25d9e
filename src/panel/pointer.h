// Click-through outside the page's content, hover and cursor while in the background.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/platform.h"
#include "settings/app_state.h"

namespace dp {
struct App;
}

namespace dp::panel {

inline constexpr auto watcher_period = std::chrono::milliseconds(40);

// Commands.
// The content's rectangle as the page measures it, in page pixels.
void set_content_bounds(App& app, ContentBounds page_bounds);
void set_cursor(App& app, std::string_view name);

// The cursor for a CSS cursor name; unknown names give the arrow.
CursorShape cursor_for(std::string_view name);

// Whether a point in page coordinates lies on the content of a w × h window.
bool over_content(const ContentBounds& bounds, double x, double y, double w, double h);

// The watcher's memory and one look at the pointer; start_pointer_watcher
// runs tick() every 40 ms on a thread of its own while the panel is on
// screen, and parks that thread while it is hidden.
class PointerWatcher {
 public:
  explicit PointerWatcher(App& app) : app_(app) {}
  void tick();

 private:
  App& app_;
  bool click_through_ = false;
  std::optional<std::pair<std::int32_t, std::int32_t>> last_hover_;
};

// Starts the pointer watcher where the platform can read the pointer
// anywhere; it runs until the process ends, asleep whenever the panel is hidden.
void start_pointer_watcher(App& app);

}  // namespace dp::panel
