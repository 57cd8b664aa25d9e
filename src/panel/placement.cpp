/*
 * Works out which monitor the panel goes on, how far the page is zoomed there and where the panel
 * window sits, in monitor coordinates divided by the monitor's scale. choose_monitor picks the
 * monitor under the pointer, and panel_zoom and max_offset bound the zoom and the offset.
 * place_panel sizes and positions the window, stores the zoom and margins in app state and sends
 * the page its margins, which panel_margins later reads back. The commands and text-scale handlers
 * update settings or state, then place the panel again through place_panel or replace_panel.
 */
#include "panel/placement.h"

#include <algorithm>
#include <cmath>

#include "settings/app.h"

namespace dp::panel {

namespace {

// A scale that is zero, negative or NaN fails the test, so coordinates are divided by 1 and left
// as they are.
double positive_or_one(double scale) { return scale > 0 ? scale : 1.0; }

// Half-open on the right and bottom, so a point on the edge shared by two side-by-side monitors
// belongs only to one of them.
bool contains(const Monitor& monitor, Point point) {
  const double s = positive_or_one(monitor.scale);
  const double left = monitor.frame.x / s;
  const double top = monitor.frame.y / s;
  return left <= point.x && point.x < left + monitor.frame.width / s && top <= point.y &&
         point.y < top + monitor.frame.height / s;
}

}  // namespace

// The raw pointer position is divided by the main monitor's scale, or by 1 when there is no main
// monitor.
std::optional<Point> cursor_point(Platform& platform) {
  auto position = platform.pointer_position();
  if (!position) return std::nullopt;
  auto main = platform.main_monitor();
  const double divisor = main ? positive_or_one(main->scale) : 1.0;
  return Point{position->x / divisor, position->y / divisor};
}

// Falls back to the panel's current monitor when the pointer, the monitor list or a monitor
// containing the pointer cannot be had; that fallback may itself be empty.
std::optional<Monitor> choose_monitor(Platform& platform) {
  if (auto point = cursor_point(platform)) {
    if (auto monitors = platform.monitors()) {
      auto found = std::find_if(monitors->begin(), monitors->end(),
                                [&](const Monitor& monitor) { return contains(monitor, *point); });
      if (found != monitors->end()) return *found;
    }
  }
  return platform.panel_monitor();
}

// Example: a 960-wide work area gives fitting = (960 - 16) / 360 ≈ 2.62, so a wanted 1.25 stays
// 1.25. A 320-wide one gives 0.84, raised to 1, so the zoom is at most 1.
double panel_zoom(const App& app, const Monitor& monitor) {
  const double wanted = app.state->text_scale.load() * app.state->settings.get().zoom;
  const double fitting = (monitor.work_area.width / positive_or_one(monitor.scale) - right_reserve) / column_width;
  return std::min(wanted, std::max(fitting, 1.0));
}

// The room left of the zoomed column and the right reserve, or 0 when they do not fit. Example:
// width 960 at zoom 1.25 gives 960 - (450 + 16) = 494.
double max_offset(const Monitor& monitor, double zoom) {
  return std::max(0.0, monitor.work_area.width / positive_or_one(monitor.scale) - (column_width * zoom + right_reserve));
}

// Margins go back to page pixels, and the zoom is sent as the third element so the page can scale
// them itself.
Json margins_for_page(const Margins& margins, double zoom) {
  return Json::array({margins.left / zoom, margins.right / zoom, zoom});
}

void place_panel(App& app, const Monitor& monitor, double offset) {
  const double s = positive_or_one(monitor.scale);
  const double wx = monitor.work_area.x / s;
  const double wy = monitor.work_area.y / s;
  const double ww = monitor.work_area.width / s;
  const double wh = monitor.work_area.height / s;
  const double zoom = panel_zoom(app, monitor);
  const double column = column_width * zoom;

  // Example: width 960, offset 0, zoom 1.25 gives column 450, gap 8 and room_left 502, so the
  // margins are {32, 8}. The window is 490 wide at wx + 470, and its right edge meets the work
  // area's right edge.
  const double gap = offset + base_gap;
  const double room_left = ww - gap - column;
  const Margins margins{std::min(room_left, margin_cap), std::min(gap, margin_cap)};

  // exchange stores the new zoom and returns the old one, so the page is re-zoomed only when the
  // value actually changed.
  if (app.state->page_zoom.exchange(zoom) != zoom) app.platform.set_page_zoom(zoom);
  app.platform.set_panel_size(column + margins.left + margins.right, wh);
  app.platform.set_panel_position(wx + room_left - margins.left, wy);
  // Kept for panel_margins, which answers the page with the margins of the last placement.
  app.state->margins.set(margins);
  app.platform.emit("panel-margins", margins_for_page(margins, zoom));
}

// The offset is clamped against max_offset at the current zoom, because a larger zoom leaves less
// room for it.
void replace_panel(App& app, std::optional<double> offset) {
  if (!app.platform.has_panel()) return;
  auto monitor = app.platform.panel_monitor();
  if (!monitor) return;
  const double wanted = offset.value_or(app.state->settings.get().offsetX);
  place_panel(app, *monitor, std::clamp(wanted, 0.0, max_offset(*monitor, panel_zoom(app, *monitor))));
}

// During a drag (done false) the offset may go up to drag_overshoot past either end of the range.
// The final call clamps it into the range and saves it to disk, returning the failure if saving
// fails; the panel has already moved by then.
Result<double> move_panel(App& app, double offset, bool done) {
  auto monitor = app.platform.has_panel() ? app.platform.panel_monitor() : std::nullopt;
  if (!monitor) {
    // Nothing to measure the offset against: keep the one the user set
    // rather than throw it away over a failed query.
    return app.state->settings.get().offsetX;
  }
  const double m = max_offset(*monitor, panel_zoom(app, *monitor));
  const double applied = done ? std::clamp(offset, 0.0, m) : std::clamp(offset, -drag_overshoot, m + drag_overshoot);
  place_panel(app, *monitor, applied);

  return app.state->settings.with([&](settings::Settings& stored) -> Result<double> {
    stored.offsetX = applied;
    if (done) {
      if (auto saved = settings::save_settings(stored); !saved) return saved.failure();
    }
    return applied;
  });
}

Json panel_margins(App& app) { return margins_for_page(app.state->margins.get(), app.state->page_zoom.load()); }

// Rejects NaN, infinities and anything outside min_zoom..max_zoom before the settings are touched.
Result<settings::Settings> set_zoom(App& app, double zoom) {
  if (!std::isfinite(zoom) || zoom < settings::min_zoom || zoom > settings::max_zoom)
    return fail("invalid zoom: " + Json(zoom).dump());
  auto saved = app.state->settings.with([&](settings::Settings& stored) -> Result<settings::Settings> {
    stored.zoom = zoom;
    if (auto written = settings::save_settings(stored); !written) return written.failure();
    return stored;
  });
  // Shown at once, even when it could not be saved for the next start.
  replace_panel(app);
  return saved;
}

// A non-finite scale becomes 1; any other value is clamped into the zoom setting's range.
void take_text_scale(App& app, double scale) {
  app.state->text_scale.store(std::isfinite(scale) ? std::clamp(scale, settings::min_zoom, settings::max_zoom) : 1.0);
}

void text_scale_changed(App& app, double scale) {
  take_text_scale(app, scale);
  replace_panel(app);
}

}  // namespace dp::panel
