// When to look for updates, what to tell the user, and installing them.
#pragma once

namespace dp {
struct App;
}

namespace dp::updates {

class UpdateFlow;

// Start-up: the daily background checker, as a task that runs for the whole run.
void start_background_checker(App& app);
// The menu item "Check for Updates…": starts a manual check and returns at once.
void start_manual_check(App& app);

}  // namespace dp::updates
