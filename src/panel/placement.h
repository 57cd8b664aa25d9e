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
// The page's zoom on a monitor: the desktop's text scaling times the zoom
// setting, made smaller where the column would not fit the work area, but
// never below the unzoomed column, which every screen gets.
double panel_zoom(const App& app, const Monitor& monitor);
double max_offset(const Monitor& monitor, double zoom = 1.0);
// Sizes and places the panel for the offset on the monitor, and shows the
// page at the monitor's zoom.
void place_panel(App& app, const Monitor& monitor, double offset);
// Places the panel again, after the zoom changed: at the stored offset, or
// at the one given.
void replace_panel(App& app, std::optional<double> offset = std::nullopt);
// The margins as the page measures them: page pixels, then the zoom.
Json margins_for_page(const Margins& margins, double zoom);

// Commands.
Result<double> move_panel(App& app, double offset, bool done);
Json panel_margins(App& app);
Result<settings::Settings> set_zoom(App& app, double zoom);

// The desktop's text scaling: taken for the next placement, or (changed)
// applied to the panel at once.
void take_text_scale(App& app, double scale);
void text_scale_changed(App& app, double scale);

}  // namespace dp::panel
