// Where the panel stands: the monitor under the pointer, its size and margins.
#pragma once

#include <optional>

#include "base/result.h"
#include "platform/platform.h"
#include "settings/app_state.h"

namespace dp {
struct App;
}

namespace dp::panel {

inline constexpr double column_width = 360;
inline constexpr double base_gap = 8;
inline constexpr double margin_cap = 32;
inline constexpr double right_reserve = 16;
inline constexpr double drag_overshoot = 6;

std::optional<Point> cursor_point(Platform& platform);
std::optional<Monitor> choose_monitor(Platform& platform);
double max_offset(const Monitor& monitor);
void place_panel(App& app, const Monitor& monitor, double offset);

// Commands.
Result<double> move_panel(App& app, double offset, bool done);
Margins panel_margins(App& app);

}  // namespace dp::panel
