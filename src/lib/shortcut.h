// The global shortcut as the host handles it: registration, swap, suspension.
#pragma once

#include <string>

#include "base/result.h"
#include "settings/settings.h"

namespace dp {

struct App;

// Start-up: registers the stored shortcut; on failure writes one line to
// standard error and goes on.
void register_stored_shortcut(App& app, const std::string& shortcut);

// Commands.
Result<settings::Settings> set_shortcut(App& app, const std::string& shortcut);
Result<void> suspend_shortcut(App& app, bool suspend);
Result<settings::Settings> reset_settings(App& app);

}  // namespace dp
