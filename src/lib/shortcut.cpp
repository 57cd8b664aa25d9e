// Placeholder bodies: this module is being written; every command answers "not available yet".
#include "lib/shortcut.h"

namespace dp {
void register_stored_shortcut(App&, const std::string&) {}
Result<settings::Settings> set_shortcut(App&, const std::string&) { return fail("not available yet"); }
Result<void> suspend_shortcut(App&, bool) { return fail("not available yet"); }
Result<settings::Settings> reset_settings(App&) { return fail("not available yet"); }
}  // namespace dp
