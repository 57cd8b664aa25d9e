// Start-up, quitting through the page, and the status item's title.
#pragma once

#include <cstdint>
#include <string_view>

#include <string>
#include <vector>

#include "base/result.h"
#include "lib/command_line.h"

namespace dp {

struct App;

// The setup step: the notes folder's lock, settings, shortcut, shared state,
// status item, theme, pointer watcher, update checker, first show (none when
// the launch asked to hide). Fails only when the status item or its menu
// cannot be made. A copy that finds the folder locked by another tells the
// user, touches nothing and ends with code 1.
Result<void> start_up(App& app, const Invocation& invocation = {});

// A later launch handed its arguments to the running program: act on them.
// Fails with a text for the launching copy's standard error.
Result<void> on_launched_again(App& app, const std::vector<std::string>& arguments);

void request_quit(App& app, bool restart);
// What the update flow calls once a new version is installed.
void quit_and_relaunch(App& app);

// Commands.
void quit(App& app);
// The page could not save every card and asks before it quits: stops the
// quit's safety net, asks the user with the error named, and answers true
// for "quit anyway" (the page then calls quit) or false to stay.
bool confirm_quit(App& app, std::string_view error);
void set_open_tasks(App& app, std::uint32_t count);

}  // namespace dp
