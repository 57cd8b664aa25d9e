// Placeholder bodies: this module is being written; every command answers "not available yet".
#include "settings/settings.h"

#include "lib/app.h"

namespace dp::settings {
Settings parse_settings(std::string_view) { return {}; }
std::string serialize_settings(const Settings&) { return {}; }
Json to_json(const Settings& s) { return Json{{"shortcut", s.shortcut}, {"theme", s.theme}, {"offsetX", s.offsetX}}; }
Settings load_settings() { return {}; }
Result<void> save_settings(const Settings&) { return fail("not available yet"); }
void apply_theme(Platform&, std::string_view) {}
Settings get_settings(App& app) { return app.state->settings.get(); }
Result<Settings> set_theme(App&, std::string_view) { return fail("not available yet"); }
Result<Settings> reset_to_defaults(App&) { return fail("not available yet"); }
}  // namespace dp::settings
