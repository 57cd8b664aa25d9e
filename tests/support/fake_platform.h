// A platform for tests: records what the core asks of it, answers queries
// from fields the test sets, and runs posted tasks only when the test says so
// (run_posted, advance), so that time and threads are in the test's hands.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace dp::testing {

// The name and payload of one emit call, kept in the order the calls came.
struct EmittedEvent {
  std::string name;
  Json payload;
};

class FakePlatform : public Platform {
 public:
  // ---- what the test controls ----
  bool panel_exists = true;
  // panel_visible returns this as it stands, so nullopt makes the query unanswerable;
  // show_panel_window and hide_panel_window overwrite it.
  std::optional<bool> visible = false;
  std::optional<bool> key = false;
  // 1040 + 400 = 1440, so by default the panel's right edge meets the right edge of the 1440-wide
  // monitor below.
  std::optional<PixelRect> outer_frame = PixelRect{1040, 0, 400, 900};
  std::optional<double> scale = 1.0;
  std::optional<std::vector<Monitor>> monitor_list =
      std::vector<Monitor>{{{0, 0, 1440, 900}, {0, 0, 1440, 900}, 1.0}};
  std::optional<Monitor> current_monitor = Monitor{{0, 0, 1440, 900}, {0, 0, 1440, 900}, 1.0};
  std::optional<Monitor> main = Monitor{{0, 0, 1440, 900}, {0, 0, 1440, 900}, 1.0};
  std::optional<Point> pointer = Point{1200, 300};
  // Hand these to the core in place of the system's answers; nullopt in any std::optional field
  // makes that query answer nothing.
  bool pointer_everywhere = true;  // false: as on Wayland, the pointer only over our windows
  std::optional<bool> buttons_down = false;
  // A default Result<void> is success. With an error here, create_status_item records no menu and
  // passes the error back.
  Result<void> status_item_result{};
  Result<void> popup_result{};
  // Accelerators the fake refuses, with the text it refuses them with.
  std::map<std::string, std::string> refused_hotkeys;
  bool ask_answer = false;
  std::optional<double> desktop_text_scale = 1.0;
  std::vector<std::string> announcements;
  bool screen_reader = false;

  // ---- what the core did ----
  PlatformHandlers handlers;
  // Counts panel_visible calls. It is atomic, so counting takes no lock.
  std::atomic<int> visibility_queries{0};
  std::vector<EmittedEvent> events;
  std::vector<std::string> calls;  // one line per operation, e.g. "show", "size 400x900"
  std::optional<Menu> status_menu;
  std::vector<Menu> popups;
  std::string status_title;
  std::optional<std::string> toggle_accelerator;
  std::vector<std::string> registered_hotkeys;
  std::optional<Appearance> appearance;
  std::optional<double> page_zoom;  // unset until the core first sets one
  std::optional<CursorShape> cursor;
  std::optional<bool> ignores_mouse;
  std::optional<std::array<double, 4>> input_area;  // left, top, right, bottom
  std::optional<int> exit_code;
  int relaunches = 0;
  std::vector<std::pair<std::string, std::string>> messages;  // title, text
  std::vector<std::string> questions;                        // titles
  std::vector<std::string> question_texts;
  // Work started with run_periodically; the test calls tick() itself.
  struct Periodic {
    std::chrono::milliseconds period;
    std::function<void()> tick;
  };
  // Appended to on each run_periodically call and never run by the fake itself.
  std::vector<Periodic> periodic;
  // Folders given to watch_folders; the test reports changes with change_in().
  std::vector<std::filesystem::path> watched_folders;
  std::function<void(const std::filesystem::path&)> folder_changed;

  // ---- time ----
  std::chrono::milliseconds now{0};

  // Runs the tasks posted to the UI thread whose time has come, in order.
  void run_posted() {
    // Takes one due task at a time under the lock and runs it after the lock is released. A task
    // can then call post_delayed, which takes the same mutex, and the search restarts each round,
    // so tasks it posts that are already due run in this same call.
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex_);
        // tasks_ is sorted by due time, so the first due entry is the earliest. With now at 100
        // and tasks at 50 and 200, only the one at 50 runs.
        auto due = std::find_if(tasks_.begin(), tasks_.end(), [&](const auto& t) { return t.first <= now; });
        if (due == tasks_.end()) return;
        task = std::move(due->second);
        tasks_.erase(due);
      }
      task();
    }
  }

  // Whether a posted task waits for the clock.
  bool has_posted_tasks() {
    std::lock_guard lock(mutex_);
    return !tasks_.empty();
  }

  // Moves the clock on and runs every task due by then.
  void advance(std::chrono::milliseconds by) {
    // A task posted with a 300 ms delay at time 0 stays queued after advance(200) and runs on a
    // later advance(100).
    now += by;
    run_posted();
  }

  // Reports a change of an entry the way the system's watcher would: only in
  // a watched folder.
  void change_in(const std::filesystem::path& entry) {
    // Without a watch_folders call the change is dropped.
    if (!folder_changed) return;
    // Only the exact parent folder counts, so a change two levels below a watched folder is
    // dropped.
    if (std::find(watched_folders.begin(), watched_folders.end(), entry.parent_path()) == watched_folders.end())
      return;
    folder_changed(entry);
  }

  std::vector<std::string> event_names() const {
    std::vector<std::string> names;
    for (const auto& e : events) names.push_back(e.name);
    return names;
  }

  // ---- Platform ----
  void set_handlers(PlatformHandlers h) override { handlers = std::move(h); }
  // A zero delay, so the task waits for the next run_posted or advance rather than running at
  // once.
  void post_to_main(std::function<void()> task) override { post_delayed({}, std::move(task)); }
  void post_delayed(std::chrono::milliseconds delay, std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    auto when = now + delay;
    // Inserting before the first later task keeps equal times in posting order: with tasks at 0, 0
    // and 10, a new task at 0 lands third.
    auto at = std::find_if(tasks_.begin(), tasks_.end(), [&](const auto& t) { return t.first > when; });
    tasks_.insert(at, {when, std::move(task)});
  }
  void run_periodically(std::chrono::milliseconds period, std::function<void()> tick) override {
    periodic.push_back({period, std::move(tick)});
  }
  void watch_folders(const std::vector<std::filesystem::path>& folders,
                     std::function<void(const std::filesystem::path&)> changed) override {
    watched_folders = folders;
    folder_changed = std::move(changed);
  }
  void emit(std::string_view event, const Json& payload) override {
    // events shares the mutex with tasks_, messages and questions.
    std::lock_guard lock(mutex_);
    events.push_back({std::string(event), payload});
  }
  void set_accessory_policy() override { calls.push_back("accessory"); }
  void allow_cursor_in_background() override { calls.push_back("cursor-in-background"); }
  // Only records the code; the test process keeps running.
  void exit(int code) override { exit_code = code; }
  void relaunch() override { ++relaunches; }
  void show_about() override { calls.push_back("about"); }

  bool has_panel() override { return panel_exists; }
  std::optional<bool> panel_visible() override {
    ++visibility_queries;
    return visible;
  }
  std::optional<bool> panel_is_key() override { return key; }
  // Showing sets visible but not key; only focus_panel_window makes the panel key.
  void show_panel_window() override {
    calls.push_back("show");
    visible = true;
  }
  void focus_panel_window() override {
    calls.push_back("focus");
    key = true;
  }
  void hide_panel_window() override {
    // Hiding clears both flags, so a later panel_is_key reads false.
    calls.push_back("hide");
    visible = false;
    key = false;
  }
  void set_panel_size(double width, double height) override {
    // Logged with trimmed numbers, e.g. "size 400x900".
    calls.push_back("size " + number(width) + "x" + number(height));
  }
  void set_panel_position(double x, double y) override {
    calls.push_back("position " + number(x) + "," + number(y));
  }
  std::optional<PixelRect> panel_outer_frame() override { return outer_frame; }
  std::optional<double> panel_scale() override { return scale; }
  std::optional<Monitor> panel_monitor() override { return current_monitor; }
  void set_panel_ignores_mouse(bool ignore) override {
    calls.push_back(ignore ? "ignore-mouse" : "accept-mouse");
    ignores_mouse = ignore;
  }
  void set_panel_input_area(double left, double top, double right, double bottom) override {
    input_area = {left, top, right, bottom};
  }
  void set_panel_appearance(Appearance a) override { appearance = a; }
  void set_page_zoom(double zoom) override { page_zoom = zoom; }
  bool announce(std::string_view text) override {
    announcements.emplace_back(text);
    return true;
  }
  std::optional<double> text_scale() override { return desktop_text_scale; }
  bool screen_reader_running() override { return screen_reader; }

  std::optional<std::vector<Monitor>> monitors() override { return monitor_list; }
  std::optional<Monitor> main_monitor() override { return main; }
  std::optional<Point> pointer_position() override { return pointer; }
  bool pointer_known_everywhere() override { return pointer_everywhere; }
  std::optional<bool> mouse_buttons_down() override { return buttons_down; }
  void set_cursor(CursorShape shape) override { cursor = shape; }

  // The menu is kept only when the call succeeds.
  Result<void> create_status_item(const Menu& menu) override {
    if (status_item_result) status_menu = menu;
    return status_item_result;
  }
  void set_status_title(std::string_view title) override { status_title = std::string(title); }
  void set_toggle_accelerator(std::string_view accelerator) override {
    toggle_accelerator = std::string(accelerator);
  }
  Result<void> popup_menu(const Menu& menu) override {
    if (popup_result) popups.push_back(menu);
    return popup_result;
  }

  Result<void> register_hotkey(std::string_view accelerator) override {
    // Exact text match on the accelerator. A refused one fails with its stored text and is not
    // added to registered_hotkeys.
    if (auto refused = refused_hotkeys.find(std::string(accelerator)); refused != refused_hotkeys.end())
      return fail(refused->second);
    registered_hotkeys.emplace_back(accelerator);
    return {};
  }
  // Drops every recorded accelerator, so a later registration starts an empty list.
  void unregister_hotkeys() override { registered_hotkeys.clear(); }

  void show_message(DialogStyle, std::string_view title, std::string_view text) override {
    std::lock_guard lock(mutex_);
    messages.emplace_back(title, text);
  }
  // The last two arguments are ignored; the answer is always ask_answer. Titles and texts go into
  // parallel vectors, one entry per call.
  bool ask(std::string_view title, std::string_view text, std::string_view, std::string_view) override {
    std::lock_guard lock(mutex_);
    questions.emplace_back(title);
    question_texts.emplace_back(text);
    return ask_answer;
  }

 private:
  // Trims std::to_string's six decimals: 400.0 gives "400.000000", then "400.", then "400"; 1.5
  // gives "1.5"; 0.0 gives "0".
  static std::string number(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
  }

  std::mutex mutex_;
  // Pairs of due time and task, kept sorted by due time by post_delayed and guarded by mutex_.
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> tasks_;
};

}  // namespace dp::testing
