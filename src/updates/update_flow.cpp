#include "updates/update_flow.h"

#include <charconv>
#include <exception>
#include <fstream>
#include <iterator>
#include <thread>

#include "app_config.h"
#include "settings/app.h"
#include "notes/files.h"
#include "platform/platform.h"
#include "updates/bundle_kind.h"

namespace fs = std::filesystem;

namespace dp::updates {

namespace {

std::string_view trim(std::string_view text) {
  auto first = text.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

// The updater reports failures as values; anything it throws (a file-system
// error deep in an install) becomes one too, instead of ending the program
// from a worker thread.
template <class Call>
auto without_exceptions(Call&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}

// The news of a release: its version, what to do about it, its notes.
std::string available_text(const Release& release, std::string_view running, std::string_view advice = {}) {
  std::string text = "Driftpocket " + release.version_text + " is available — you have " + std::string(running) + ".";
  if (!advice.empty()) text += "\n\n" + std::string(advice);
  if (release.notes && !trim(*release.notes).empty()) text += "\n\n" + *release.notes;
  return text;
}

std::uint64_t seconds_since_epoch(TimePoint time) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace

std::optional<std::uint64_t> parse_last_check(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Seconds wait_before_check(std::optional<std::uint64_t> last_check, TimePoint now) {
  if (!last_check) return minimum_wait;
  auto last = TimePoint(std::chrono::seconds(*last_check));
  // A last check in the future (a clock set back) counts as a full day ago.
  Seconds elapsed = last > now ? Seconds(check_interval) : Seconds(now - last);
  if (elapsed > check_interval) return minimum_wait;
  return std::max<Seconds>(check_interval - elapsed, minimum_wait);
}

UpdateFlow::UpdateFlow(Platform& platform, std::shared_ptr<UpdaterService> updater, FlowSettings settings,
                       FlowHooks hooks)
    : platform_(platform), updater_(std::move(updater)), settings_(std::move(settings)), hooks_(std::move(hooks)) {}

Seconds UpdateFlow::next_wait() const {
  std::optional<std::uint64_t> last_check;
  if (auto folder = hooks_.data_folder()) {
    std::ifstream in(*folder / last_check_file, std::ios::binary);
    if (in) last_check = parse_last_check(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  return wait_before_check(last_check, hooks_.now());
}

void UpdateFlow::check(bool manual) {
  if (running_.exchange(true)) return;

  auto found = without_exceptions([&] { return updater_->check(); });
  if (!found) {
    if (manual)
      platform_.show_message(DialogStyle::error, "Couldn't check for updates",
                             "Check your connection and try again.\n\n" + found.error());
  } else if (!*found) {
    if (manual)
      platform_.show_message(DialogStyle::info, "You're up to date",
                             "Driftpocket " + settings_.version + " is the newest version.");
  } else {
    offer(**found, manual);
  }

  record_check_time();
  running_.store(false);
}

void UpdateFlow::offer(const Release& release, bool manual) {
  if (!manual && postponed_.get() == release.version_text) return;
  if (settings_.package_managed) return announce(release);

  std::string text = available_text(release, settings_.version);
  if (!platform_.ask("Update available", text, "Install and Relaunch", "Later")) {
    postponed_.set(release.version_text);
    return;
  }
  if (auto installed = without_exceptions([&] { return updater_->download_and_install(release); }); !installed) {
    platform_.show_message(DialogStyle::error, "The update couldn't be installed",
                           "Try again later, or download it from " + settings_.website + ".\n\n" +
                               installed.error());
    return;
  }
  hooks_.quit_and_relaunch();
}

// The package manager owns the installed files, so there is nothing to
// install from here. Background checks then stay silent about this version
// for the rest of the run, as after "Later".
void UpdateFlow::announce(const Release& release) {
  postponed_.set(release.version_text);
  platform_.show_message(DialogStyle::info, "Update available",
                         available_text(release, settings_.version,
                                        "Driftpocket was installed by your system's package manager: update it "
                                        "there, with your software updater or \"sudo apt upgrade\"."));
}

void UpdateFlow::record_check_time() {
  auto folder = hooks_.data_folder();
  if (!folder) return;
  // A failed write keeps the old time; the next wait is then computed from it.
  (void)notes::write_atomically(*folder / last_check_file, std::to_string(seconds_since_epoch(hooks_.now())));
}

namespace {

// Both starters run on the main thread, so making the flow needs no lock.
std::shared_ptr<UpdateFlow> flow_of(App& app, std::function<void()> quit_and_relaunch) {
  if (!app.updates) {
    auto installation = running_installation();
    auto updater = std::make_shared<Updater>(build_updater_settings(), running_target(),
                                             installation ? *installation : Installation{});
    FlowHooks hooks;
    hooks.data_folder = [] { return notes::app_data_folder(); };
    hooks.quit_and_relaunch = std::move(quit_and_relaunch);
    app.updates = std::make_shared<UpdateFlow>(
        app.platform, std::move(updater),
        FlowSettings{std::string(config::version), std::string(config::website),
                     installed_by_package_manager(bundle_kind())},
        std::move(hooks));
  }
  return app.updates;
}

// The wait runs on the platform's timer; the check itself runs on a worker
// thread (it blocks on the network and on the user's answer) and then
// schedules the next one, so the checker goes on for the whole run.
void schedule_background_check(Platform& platform, std::shared_ptr<UpdateFlow> flow) {
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(flow->next_wait());
  platform.post_delayed(wait, [&platform, flow] {
    std::thread([&platform, flow] {
      flow->check(false);
      schedule_background_check(platform, flow);
    }).detach();
  });
}

}  // namespace

void start_background_checker(App& app, std::function<void()> quit_and_relaunch) {
  schedule_background_check(app.platform, flow_of(app, std::move(quit_and_relaunch)));
}

void start_manual_check(App& app, std::function<void()> quit_and_relaunch) {
  std::thread([flow = flow_of(app, std::move(quit_and_relaunch))] { flow->check(true); }).detach();
}

}  // namespace dp::updates
