#include "panel/pointer.h"

#include <cmath>
#include <limits>
#include <memory>

#include "settings/app.h"
#include "panel/placement.h"

namespace dp::panel {

namespace {

// Drops the fraction; clamps to 32 bits; a value that is no number gives 0.
std::int32_t whole(double value) {
  if (std::isnan(value)) return 0;
  constexpr double low = std::numeric_limits<std::int32_t>::min();
  constexpr double high = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::trunc(std::clamp(value, low, high)));
}

}  // namespace

void set_content_bounds(App& app, ContentBounds page_bounds) {
  // The page measures in its own pixels, which the zoom makes larger.
  const double zoom = app.state->page_zoom.load();
  const ContentBounds bounds{page_bounds.top * zoom, page_bounds.left * zoom, page_bounds.right * zoom,
                             page_bounds.bottom * zoom};
  app.state->content_bounds.set(bounds);
  // A right or bottom of 0 leaves the content open to the window's edge.
  constexpr double open = 1e6;
  app.platform.set_panel_input_area(bounds.left, bounds.top, bounds.right > 0 ? bounds.right : open,
                                    bounds.bottom > 0 ? bounds.bottom : open);
}

CursorShape cursor_for(std::string_view name) {
  if (name == "pointer") return CursorShape::pointer;
  if (name == "grab") return CursorShape::open_hand;
  if (name == "grabbing") return CursorShape::closed_hand;
  if (name == "text") return CursorShape::text;
  return CursorShape::arrow;
}

void set_cursor(App& app, std::string_view name) { app.platform.set_cursor(cursor_for(name)); }

bool over_content(const ContentBounds& b, double x, double y, double w, double h) {
  return 0 <= x && x < w && 0 <= y && y < h && x >= b.left && y >= b.top && (b.right <= 0 || x < b.right) &&
         (b.bottom <= 0 || y < b.bottom);
}

void PointerWatcher::tick() {
  Platform& platform = app_.platform;
  if (!platform.has_panel()) return;
  auto visible = platform.panel_visible();
  if (!visible || !*visible) return;

  auto point = cursor_point(platform);
  auto frame = platform.panel_outer_frame();
  auto scale = platform.panel_scale();
  if (!point || !frame || !scale || *scale <= 0) return;
  const double s = *scale;
  const double x = point->x - frame->x / s;
  const double y = point->y - frame->y / s;
  const bool over = over_content(app_.state->content_bounds.get(), x, y, frame->width / s, frame->height / s);

  // While a button is held the window keeps what it has: a drag that began
  // on the content keeps its events, a press outside stays with the window below.
  const bool wanted = !over;
  if (wanted != click_through_) {
    auto buttons = platform.mouse_buttons_down();
    if (buttons && !*buttons) {
      platform.set_panel_ignores_mouse(wanted);
      click_through_ = wanted;
    }
  }

  std::optional<std::pair<std::int32_t, std::int32_t>> hover;
  if (over) {
    auto key = platform.panel_is_key();
    const double zoom = app_.state->page_zoom.load();
    if (!key || !*key) hover = std::pair{whole(x / zoom), whole(y / zoom)};
  }
  if (hover != last_hover_) {
    platform.emit("native-hover", hover ? Json::array({hover->first, hover->second}) : Json(nullptr));
    last_hover_ = hover;
  }
}

void start_pointer_watcher(App& app) {
  // Only a pointer that can be read anywhere can be watched; elsewhere the
  // platform follows the pointer over the panel by its own events.
  if (!app.platform.pointer_known_everywhere()) return;
  app.platform.run_periodically(watcher_period, [&app, watcher = std::make_shared<PointerWatcher>(app)] {
    // Nothing changes while the panel is hidden, so the thread sleeps until
    // it is shown; its memory carries over to the next show.
    app.state->panel_on_screen.wait_open();
    watcher->tick();
  });
}

}  // namespace dp::panel
