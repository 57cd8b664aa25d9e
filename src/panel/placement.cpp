#include "panel/placement.h"

#include <algorithm>

#include "settings/app.h"

namespace dp::panel {

namespace {

double positive_or_one(double scale) { return scale > 0 ? scale : 1.0; }

bool contains(const Monitor& monitor, Point point) {
  const double s = positive_or_one(monitor.scale);
  const double left = monitor.frame.x / s;
  const double top = monitor.frame.y / s;
  return left <= point.x && point.x < left + monitor.frame.width / s && top <= point.y &&
         point.y < top + monitor.frame.height / s;
}

}  // namespace

std::optional<Point> cursor_point(Platform& platform) {
  auto position = platform.pointer_position();
  if (!position) return std::nullopt;
  auto main = platform.main_monitor();
  const double divisor = main ? positive_or_one(main->scale) : 1.0;
  return Point{position->x / divisor, position->y / divisor};
}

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

double max_offset(const Monitor& monitor) {
  return std::max(0.0, monitor.work_area.width / positive_or_one(monitor.scale) - (column_width + right_reserve));
}

void place_panel(App& app, const Monitor& monitor, double offset) {
  const double s = positive_or_one(monitor.scale);
  const double wx = monitor.work_area.x / s;
  const double wy = monitor.work_area.y / s;
  const double ww = monitor.work_area.width / s;
  const double wh = monitor.work_area.height / s;

  const double gap = offset + base_gap;
  const double room_left = ww - gap - column_width;
  const Margins margins{std::min(room_left, margin_cap), std::min(gap, margin_cap)};

  app.platform.set_panel_size(column_width + margins.left + margins.right, wh);
  app.platform.set_panel_position(wx + room_left - margins.left, wy);
  app.state->margins.set(margins);
  app.platform.emit("panel-margins", Json::array({margins.left, margins.right}));
}

Result<double> move_panel(App& app, double offset, bool done) {
  auto monitor = app.platform.has_panel() ? app.platform.panel_monitor() : std::nullopt;
  if (!monitor) {
    // Nothing to measure the offset against: keep the one the user set
    // rather than throw it away over a failed query.
    return app.state->settings.get().offsetX;
  }
  const double m = max_offset(*monitor);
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

Margins panel_margins(App& app) { return app.state->margins.get(); }

}  // namespace dp::panel
