// Placeholder bodies: this module is being written; every command answers "not available yet".
#include "panel/placement.h"

#include "lib/app.h"

namespace dp::panel {
std::optional<Point> cursor_point(Platform&) { return std::nullopt; }
std::optional<Monitor> choose_monitor(Platform&) { return std::nullopt; }
double max_offset(const Monitor&) { return 0; }
void place_panel(App&, const Monitor&, double) {}
Result<double> move_panel(App&, double, bool) { return fail("not available yet"); }
Margins panel_margins(App& app) { return app.state->margins.get(); }
}  // namespace dp::panel
