// When to look for updates, what to tell the user, and installing them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/guarded.h"
#include "base/result.h"
#include "updates/updater.h"

namespace dp {
struct App;
class Platform;
}  // namespace dp

namespace dp::updates {

using Seconds = std::chrono::duration<double>;
using TimePoint = std::chrono::system_clock::time_point;

inline constexpr std::chrono::seconds check_interval{86400};
inline constexpr std::chrono::seconds minimum_wait{10};
inline constexpr std::string_view last_check_file = "update-check";

// The last-check file's text as whole seconds since the epoch; empty when the
// text is not an unsigned decimal number (one leading "+" allowed) that fits.
std::optional<std::uint64_t> parse_last_check(std::string_view text);

// How long the background checker waits before its next check.
Seconds wait_before_check(std::optional<std::uint64_t> last_check, TimePoint now);

struct FlowSettings {
  std::string version;  // the running version
  std::string website;  // offered when an install fails
  // Installed by the system's package manager: a newer release is only
  // announced, and the user updates through the package manager.
  bool package_managed = false;
};

// What the flow needs from around it; tests put in their own.
struct FlowHooks {
  std::function<Result<std::filesystem::path>()> data_folder;
  std::function<void()> quit_and_relaunch;
  std::function<TimePoint()> now = [] { return std::chrono::system_clock::now(); };
};

class UpdateFlow {
 public:
  UpdateFlow(Platform& platform, std::shared_ptr<UpdaterService> updater, FlowSettings settings, FlowHooks hooks);

  // One check; dropped at once while another one runs.
  void check(bool manual);
  // The background checker's next wait, from the last-check file and the clock.
  Seconds next_wait() const;
  std::optional<std::string> postponed_version() const { return postponed_.get(); }

 private:
  void offer(const Release& release, bool manual);
  void announce(const Release& release);
  void record_check_time();

  Platform& platform_;
  std::shared_ptr<UpdaterService> updater_;
  FlowSettings settings_;
  FlowHooks hooks_;
  std::atomic<bool> running_{false};
  Guarded<std::optional<std::string>> postponed_;
};

// Start-up: the daily background checker, for the whole run. Uses app.updates
// when it is set already (tests), else makes it from the build settings, with
// quit_and_relaunch as the way to restart into an installed version.
void start_background_checker(App& app, std::function<void()> quit_and_relaunch);
// The menu item "Check for Updates…": starts a manual check and returns at once.
void start_manual_check(App& app, std::function<void()> quit_and_relaunch);

}  // namespace dp::updates
