/*
 * These tests cover start-up, showing and hiding the panel, second launches and quitting, run
 * against a fake platform and a temporary data folder. The fake records the calls made on it, the
 * events sent to the page, registered shortcuts, the status menu, messages and a clock that
 * advance moves forward. A test therefore drives the core through platform.handlers or dispatch
 * and then reads what the platform saw. Most tests call start_up first, because that is where the
 * platform's handlers get wired to the core. The parameterised LaunchedAgain and Quitting suites
 * run one table row at a time through the same sequence.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "settings/app.h"
#include "lib/bridge.h"
#include "lib/folder_lock.h"
#include "lib/lifecycle.h"
#include "panel/visibility.h"
#include "support/data_folder.h"
#include "support/fake_platform.h"

namespace dp {
namespace {

using namespace std::chrono_literals;

// Each test gets a fresh fake platform and an App built on it. platform is declared first, so it
// exists before app's constructor receives it.
class Lifecycle : public testing::DataFolderTest {
 protected:
  testing::FakePlatform platform;
  App app{platform};
};

TEST_F(Lifecycle, StartUpBringsUpStateStatusItemWatcherAndAVisibleFocusedPanel) {
  put("settings.json", R"({"shortcut": "Ctrl+Alt+KeyK", "theme": "dark", "offsetX": 100})");
  ASSERT_TRUE(start_up(app));

  // start_up reads the settings file into app.state. So the shortcut that gets registered, and the
  // accelerator in the status menu, both come from the file.
  ASSERT_TRUE(app.state);
  EXPECT_EQ(app.state->settings.get().shortcut, "Ctrl+Alt+KeyK");
  EXPECT_EQ(app.state->hide_generation, 1u);  // the first show
  EXPECT_FALSE(app.state->hiding);
  EXPECT_EQ(platform.registered_hotkeys, std::vector<std::string>{"Ctrl+Alt+KeyK"});
  ASSERT_TRUE(platform.status_menu);
  ASSERT_FALSE(platform.status_menu->empty());
  EXPECT_EQ(platform.status_menu->front().id, "toggle");
  EXPECT_EQ(platform.status_menu->front().accelerator, "Ctrl+Alt+KeyK");
  EXPECT_EQ(platform.status_title, "");
  EXPECT_EQ(platform.appearance, Appearance::dark);
  EXPECT_EQ(platform.periodic.size(), 1u);
  // The order is checked as well: window kind and cursor first, then size and position, and show
  // and focus last.
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"accessory", "cursor-in-background", "size 424x900",
                                                      "position 940,0", "show", "focus"}));
  EXPECT_EQ(platform.visible, true);
  EXPECT_EQ(platform.key, true);
  EXPECT_EQ(platform.event_names(), (std::vector<std::string>{"panel-margins", "panel-shown"}));
  // Start-up never writes the settings file.
  EXPECT_EQ(read("settings.json"), R"({"shortcut": "Ctrl+Alt+KeyK", "theme": "dark", "offsetX": 100})");
}

TEST_F(Lifecycle, StartUpWiresThePlatformsHandlersToTheCore) {
  ASSERT_TRUE(start_up(app));
  platform.events.clear();
  platform.handlers.panel_close_requested();
  EXPECT_EQ(platform.event_names(), std::vector<std::string>{"panel-hiding"});
  ASSERT_TRUE(platform.handlers.launched_again({}));
  EXPECT_EQ(platform.event_names().back(), "panel-shown");
  platform.handlers.status_item_clicked();
  EXPECT_EQ(platform.event_names().back(), "panel-hiding");
  // 500 ms lets the hide finish, after which the panel is no longer visible.
  platform.advance(500ms);
  EXPECT_EQ(platform.visible, false);
  // A key release changes nothing; only a press toggles the panel.
  platform.handlers.hotkey(KeyState::released);
  EXPECT_EQ(platform.visible, false);
  platform.handlers.hotkey(KeyState::pressed);
  EXPECT_EQ(platform.visible, true);
  platform.handlers.quit_requested();
  EXPECT_EQ(platform.event_names().back(), "quit-requested");
  // 1500 ms is the quit safety net. The fake page never answers quit-requested, so the run ends by
  // itself with code 0.
  platform.advance(1500ms);
  EXPECT_EQ(platform.exit_code, 0);
}

TEST_F(Lifecycle, ThePanelFollowsTheDesktopsTextScalingFromTheFirstShow) {
  platform.desktop_text_scale = 1.25;
  ASSERT_TRUE(start_up(app));
  EXPECT_EQ(platform.page_zoom, 1.25);
  EXPECT_EQ(platform.calls.at(2), "size 490x900");  // the column 450 wide, margins 32 and 8
  platform.calls.clear();
  platform.handlers.text_scale_changed(1.5);
  EXPECT_EQ(platform.page_zoom, 1.5);
  // At 1.5 the column is 360 × 1.5 = 540, plus the same 40 of margins, giving 580 wide. The panel
  // moves to 1440 − 580 = 860 to keep its right edge in place.
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"size 580x900", "position 860,0"}));
}

// The page lays out every card for a screen reader, which reads nothing of
// what WebKit skips; it hears when one starts or ends.
TEST_F(Lifecycle, AScreenReaderStartingOrEndingReachesThePage) {
  ASSERT_TRUE(start_up(app));
  for (bool running : {true, false}) {
    platform.handlers.screen_reader_changed(running);
    ASSERT_EQ(platform.events.back().name, "screen-reader");
    EXPECT_EQ(platform.events.back().payload, Json(running));
  }
}

// GNOME's top bar grows and shrinks with the text a moment after the text
// scaling changes: the panel follows the work area, not only the scaling.
TEST_F(Lifecycle, ThePanelFollowsItsScreensWorkArea) {
  ASSERT_TRUE(start_up(app));
  for (auto [top, size, position] : {std::tuple{40u, "size 400x860", "position 1040,40"},
                                     std::tuple{32u, "size 400x868", "position 1040,32"}}) {
    platform.calls.clear();
    // The panel takes the work area's top and height. With a 40-high top bar it is 900 − 40 = 860
    // tall at y 40, and x stays at 1440 − 400 = 1040.
    platform.current_monitor->work_area = {0, static_cast<std::int32_t>(top), 1440, 900 - top};
    platform.handlers.monitors_changed();
    EXPECT_EQ(platform.calls, (std::vector<std::string>{size, position})) << top;
  }
}

TEST_F(Lifecycle, ARefusedShortcutDoesNotStopStartUp) {
  platform.refused_hotkeys["Alt+Cmd+KeyN"] = "Unable to register hotkey: taken";
  ::testing::internal::CaptureStderr();
  // No settings file is put here, so Alt+Cmd+KeyN is the shortcut used without one. Its refusal is
  // only printed to stderr, and the status menu still lists it.
  auto started = start_up(app);
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(started);
  EXPECT_NE(err.find("Unable to register hotkey: taken"), std::string::npos);
  EXPECT_EQ(platform.visible, true);
  EXPECT_EQ(platform.status_menu->front().accelerator, "Alt+Cmd+KeyN");
}

TEST_F(Lifecycle, AStatusItemThatCannotBeMadeFailsStartUpWithItsText) {
  // A status item that cannot be made stops start-up before the panel shows or the periodic task
  // is registered.
  platform.status_item_result = fail("no status notifier host");
  auto started = start_up(app);
  ASSERT_FALSE(started);
  EXPECT_NE(started.error().find("no status notifier host"), std::string::npos);
  EXPECT_EQ(platform.visible, false);
  EXPECT_TRUE(platform.periodic.empty());
}

TEST_F(Lifecycle, ACopyThatFindsTheFolderLockedTellsTheUserAndTouchesNothing) {
  put("settings.json", R"({"theme": "dark"})");
  // Another holder takes the folder lock first. start_up still returns success but only prints and
  // shows the already-running text, sets exit code 1 and leaves the data folder byte for byte as
  // it was.
  auto other_copy = lock_notes_folder();
  ASSERT_TRUE(other_copy && *other_copy);
  auto before = snapshot();
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(start_up(app));
  std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(err, already_running_text() + "\n");
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].second, already_running_text());
  EXPECT_EQ(platform.exit_code, 1);
  EXPECT_FALSE(app.state);
  EXPECT_FALSE(platform.status_menu);
  EXPECT_TRUE(platform.registered_hotkeys.empty());
  EXPECT_TRUE(platform.periodic.empty());
  EXPECT_EQ(platform.visible, false);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Lifecycle, TheRunningCopyHoldsTheFolderUntilItEnds) {
  ASSERT_TRUE(start_up(app));
  // lock_notes_folder returns true when it gets the lock and false when someone else holds it.
  // Resetting app.folder_lock frees it for the next caller.
  auto second = lock_notes_folder();
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);
  app.folder_lock.reset();
  auto after_end = lock_notes_folder();
  ASSERT_TRUE(after_end);
  EXPECT_TRUE(*after_end);
}

TEST_F(Lifecycle, StartingWithHideLeavesThePanelHidden) {
  // A hide launch skips the first show, so no event reaches the page, though the status item is
  // still made.
  ASSERT_TRUE(start_up(app, Invocation{LaunchAction::hide, "", false}));
  EXPECT_EQ(platform.visible, false);
  EXPECT_TRUE(platform.status_menu);
  EXPECT_TRUE(platform.events.empty());
}

// One row: the words of a second launch, whether the panel was visible and key before it, the page
// events expected, and the visibility afterwards.
struct LaunchCase {
  std::string name;
  std::vector<std::string> arguments;
  bool visible_before;
  bool key_before;
  std::vector<std::string> events;
  bool visible_after;
};

class LaunchedAgain : public Lifecycle, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchedAgain, ActsOnTheRunningPanel) {
  const auto& c = GetParam();
  ASSERT_TRUE(start_up(app));
  // A hidden start is made by starting shown, hiding, and waiting 500 ms for the hide to finish.
  // Key focus is then set directly on the fake.
  if (!c.visible_before) {
    panel::begin_hide(app);
    platform.advance(500ms);
  }
  platform.key = c.key_before;
  platform.events.clear();
  ASSERT_TRUE(platform.handlers.launched_again(c.arguments));
  platform.advance(500ms);
  EXPECT_EQ(platform.event_names(), c.events);
  EXPECT_EQ(platform.visible, c.visible_after);
}

// --show on a shown panel sends only panel-margins, and --hide on a hidden one sends nothing.
// --toggle hides only a panel that is both visible and key.
INSTANTIATE_TEST_SUITE_P(
    Table, LaunchedAgain,
    ::testing::Values(
        LaunchCase{"plain_shows", {}, false, false, {"panel-margins", "panel-shown"}, true},
        LaunchCase{"show_hidden", {"--show"}, false, false, {"panel-margins", "panel-shown"}, true},
        LaunchCase{"show_shown", {"--show"}, true, true, {"panel-margins"}, true},
        LaunchCase{"hide_shown", {"--hide"}, true, true, {"panel-hiding", "panel-hidden"}, false},
        LaunchCase{"hide_hidden", {"--hide"}, false, false, {}, false},
        LaunchCase{"toggle_hidden", {"--toggle"}, false, false, {"panel-margins", "panel-shown"}, true},
        LaunchCase{"toggle_key", {"--toggle"}, true, true, {"panel-hiding", "panel-hidden"}, false},
        // Like the shortcut: a panel behind another window comes to the front first.
        LaunchCase{"toggle_behind", {"--toggle"}, true, false, {"panel-margins"}, true},
        LaunchCase{"new_card", {"--new", "From the terminal"}, true, true, {"note-added"}, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(Lifecycle, ALaunchWithWordsTheProgramDoesNotKnowIsAnsweredWithTheText) {
  ASSERT_TRUE(start_up(app));
  platform.events.clear();
  // A refused launch hands its text back to the caller and sends nothing to the page. A card of
  // only a space counts as empty.
  auto answer = platform.handlers.launched_again({"--bogus"});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "unknown option --bogus");
  auto empty_card = platform.handlers.launched_again({"--new", " "});
  ASSERT_FALSE(empty_card);
  EXPECT_EQ(empty_card.error(), "the card's text is empty");
  EXPECT_TRUE(platform.events.empty());
}

TEST_F(Lifecycle, OpenTasksBecomeTheStatusTitle) {
  ASSERT_TRUE(start_up(app));
  ASSERT_TRUE(dispatch(app, "set_open_tasks", Json{{"count", 12}}));
  EXPECT_EQ(platform.status_title, "12");
  // A count of 0 clears the title instead of showing 0.
  ASSERT_TRUE(dispatch(app, "set_open_tasks", Json{{"count", 0}}));
  EXPECT_EQ(platform.status_title, "");
}

// restart marks a quit for an update. page_answers says whether the page calls quit before the
// 1500 ms run out.
struct QuitCase {
  std::string name;
  bool restart;
  bool page_answers;
  int relaunches;
  std::optional<int> exit_code;
};

class Quitting : public Lifecycle, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(Quitting, GoesThroughThePageWithASafetyNet) {
  const auto& c = GetParam();
  ASSERT_TRUE(start_up(app));
  platform.events.clear();
  request_quit(app, c.restart);
  EXPECT_EQ(platform.event_names(), std::vector<std::string>{"quit-requested"});
  EXPECT_EQ(platform.events[0].payload, Json(nullptr));
  // The program keeps running normally while the page saves.
  ASSERT_TRUE(dispatch(app, "hide_panel", Json::object()));
  // At 1499 ms the run has not ended. When the page stays silent, one more millisecond fires the
  // safety net. A restart relaunches once and leaves exit_code unset, while a plain quit exits
  // with 0.
  platform.advance(1499ms);
  if (c.page_answers) {
    ASSERT_TRUE(dispatch(app, "quit", Json::object()));
  } else {
    EXPECT_FALSE(platform.exit_code);
    EXPECT_EQ(platform.relaunches, 0);
    platform.advance(1ms);
  }
  EXPECT_EQ(platform.exit_code, c.exit_code);
  EXPECT_EQ(platform.relaunches, c.relaunches);
}

INSTANTIATE_TEST_SUITE_P(Table, Quitting,
                         ::testing::Values(QuitCase{"page_answers", false, true, 0, 0},
                                           QuitCase{"page_silent", false, false, 0, 0},
                                           QuitCase{"update_page_answers", true, true, 1, std::nullopt},
                                           QuitCase{"update_page_silent", true, false, 1, std::nullopt}),
                         [](const auto& info) { return info.param.name; });

// A page with unsaved cards asks the user before it quits; the safety net must
// not end the run while the question is open or after the user chose to stay.
TEST_F(Lifecycle, ConfirmQuitDisarmsTheSafetyNetAndAnswersTheUsersChoice) {
  // Without start-up, so that no update check comes due while the clock runs on.
  app.state = std::make_unique<AppState>(settings::Settings{});
  // Each round: at 1000 ms the page sends confirm_quit with the save error and gets back the fake
  // user's choice. Another 2000 ms, well past the 1500 ms net, then pass with no exit, whatever
  // was chosen.
  for (bool quit_anyway : {false, true}) {
    platform.ask_answer = quit_anyway;
    request_quit(app, false);
    platform.advance(1000ms);
    auto answer = dispatch(app, "confirm_quit", Json{{"error", "Read-only file system"}});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, Json(quit_anyway));
    platform.advance(2000ms);
    EXPECT_FALSE(platform.exit_code);
  }
  // Both rounds asked the user, and the first question carried the page's error text.
  ASSERT_EQ(platform.questions.size(), 2u);
  EXPECT_NE(platform.question_texts[0].find("Read-only file system"), std::string::npos);
  // The page calls quit after "quit anyway"; a later request has its own safety net.
  request_quit(app, false);
  platform.advance(1500ms);
  EXPECT_EQ(platform.exit_code, 0);
}

// Without a pending request, quit ends the run at once with 0 and does not wait for any net.
TEST_F(Lifecycle, QuitWithoutARequestExitsAtOnce) {
  ASSERT_TRUE(start_up(app));
  ASSERT_TRUE(dispatch(app, "quit", Json::object()));
  EXPECT_EQ(platform.exit_code, 0);
}

}  // namespace
}  // namespace dp
