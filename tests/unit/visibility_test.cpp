/*
 * Tests for showing, hiding and toggling the panel, run against a fake app whose platform records
 * window calls and emitted events and advances a fake clock. A show sizes and places the window on
 * the chosen screen, shows and focuses it, then announces it. A hide announces "panel-hiding",
 * waits for the page's "finish_hide" or for a 500 ms fallback, and only then hides the window. The
 * tests pin which later show, hide or late answer cancels or ignores a pending hide, and how the
 * status item and the shortcut choose between showing and hiding.
 */
#include <gtest/gtest.h>

#include "settings/app.h"
#include "lib/bridge.h"
#include "panel/visibility.h"
#include "support/fake_app.h"

namespace dp {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;

class Visibility : public ::testing::Test, protected testing::FakeApp {
 protected:

  // Shows the panel, then drops every recorded event and call so that a test sees only what its
  // later steps cause.
  void shown_and_settled() {
    panel::show_panel(app);
    platform.events.clear();
    platform.calls.clear();
  }
  // Dispatches a command with an empty JSON object; the ASSERT only ends this helper, so a test
  // keeps running after an unknown command.
  void call(std::string_view command) { ASSERT_TRUE(dispatch(app, command, Json::object())); }
  Events events() const { return platform.event_names(); }
};

TEST_F(Visibility, ShowPlacesAtTheStoredOffsetShowsFocusesAndAnnounces) {
  app.state->settings.with([](settings::Settings& s) { s.offsetX = 100; });
  panel::show_panel(app);
  // The window is sized and placed before it is shown and focused, and the margins go out before
  // the panel is announced.
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"size 424x900", "position 940,0", "show", "focus"}));
  EXPECT_EQ(events(), (Events{"panel-margins", "panel-shown"}));
  // "panel-shown" carries a null payload.
  EXPECT_EQ(platform.events[1].payload, Json(nullptr));
}

TEST_F(Visibility, ShowClampsTheStoredOffsetToTheChosenScreenWithoutChangingIt) {
  app.state->settings.with([](settings::Settings& s) { s.offsetX = 3000; });
  panel::show_panel(app);
  // 3000 lies beyond the largest offset this screen allows, so the placement uses the clamped
  // value, which puts the window at x 0.
  EXPECT_EQ(platform.calls[1], "position 0,0");  // at max_offset 1064
  // The clamp applies only to placement; the stored setting keeps the out-of-range value.
  EXPECT_DOUBLE_EQ(app.state->settings.get().offsetX, 3000);
}

TEST_F(Visibility, ShowWithoutAMonitorKeepsThePlaceAndStillShows) {
  platform.pointer = std::nullopt;
  platform.current_monitor = std::nullopt;
  panel::show_panel(app);
  // With no pointer and no current monitor there is no screen to measure, so no size, position or
  // margins are sent, but the panel still appears.
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"show", "focus"}));
  EXPECT_EQ(events(), Events{"panel-shown"});
}

TEST_F(Visibility, ShowOfASettledPanelBringsItForwardWithoutAnEvent) {
  shown_and_settled();
  platform.key = false;
  panel::show_panel(app);
  // Already on screen: the margins are sent again but there is no second "panel-shown".
  EXPECT_EQ(events(), Events{"panel-margins"});
  // The show still makes the window key again.
  EXPECT_EQ(platform.key, true);
}

// The pointer watcher runs exactly while the window is on screen: through
// the hide animation, not after the hide completed, again after a show.
TEST_F(Visibility, ThePanelIsOnScreenFromShowUntilTheHideCompletes) {
  // The open state of panel_on_screen is what the pointer watcher follows.
  auto on_screen = [&] { return app.state->panel_on_screen.is_open(); };
  EXPECT_FALSE(on_screen()) << "the window starts hidden";
  shown_and_settled();
  EXPECT_TRUE(on_screen());
  call("hide_panel");
  // Hiding has only started; the window stays on screen while the page animates.
  EXPECT_TRUE(on_screen());
  // No "finish_hide" arrived, so the 500 ms fallback hides the window.
  platform.advance(500ms);  // the fallback completes the hide
  EXPECT_FALSE(on_screen());
  // The hide already completed, so this answer finds no pending hide.
  call("finish_hide");  // late: nothing more happens
  EXPECT_FALSE(on_screen());
  panel::toggle_panel(app);
  EXPECT_TRUE(on_screen());
  call("hide_panel");
  panel::show_panel(app);  // cancels the hide
  // Well past the cancelled hide's fallback time, which must not fire.
  platform.advance(1000ms);
  EXPECT_TRUE(on_screen());
}

TEST_F(Visibility, HideOnAHiddenPanelDoesNothing) {
  call("hide_panel");
  platform.advance(1000ms);
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(platform.calls.empty());
}

TEST_F(Visibility, HideWithAFailedVisibilityQueryDoesNothing) {
  shown_and_settled();
  // A failed visibility query counts as not knowing the panel is shown, so the hide does not
  // start.
  platform.visible = std::nullopt;
  call("hide_panel");
  EXPECT_TRUE(events().empty());
  EXPECT_FALSE(app.state->hiding);
}

TEST_F(Visibility, PageAnswerCompletesTheHideAndTheFallbackThenDoesNothing) {
  shown_and_settled();
  call("hide_panel");
  EXPECT_EQ(events(), Events{"panel-hiding"});
  EXPECT_EQ(platform.visible, true);  // on screen while the page animates
  call("finish_hide");
  EXPECT_EQ(events(), (Events{"panel-hiding", "panel-hidden"}));
  EXPECT_EQ(platform.visible, false);
  // The fallback is still due at 500 ms but must find the hide already done.
  platform.advance(1000ms);
  EXPECT_EQ(events(), (Events{"panel-hiding", "panel-hidden"}));
}

TEST_F(Visibility, WithoutThePagesAnswerTheFallbackHidesAfter500ms) {
  shown_and_settled();
  call("hide_panel");
  // One millisecond before the fallback is due.
  platform.advance(499ms);
  EXPECT_EQ(platform.visible, true);
  EXPECT_EQ(events(), Events{"panel-hiding"});
  platform.advance(1ms);
  EXPECT_EQ(platform.visible, false);
  EXPECT_EQ(events(), (Events{"panel-hiding", "panel-hidden"}));
  EXPECT_FALSE(app.state->hiding);
}

TEST_F(Visibility, TwoHidesInARowMakeOneHidingAndOneHidden) {
  shown_and_settled();
  call("hide_panel");
  platform.advance(100ms);
  call("hide_panel");
  platform.advance(2000ms);
  EXPECT_EQ(events(), (Events{"panel-hiding", "panel-hidden"}));
  // The second hide during a pending hide neither restarts it nor hides the window twice.
  EXPECT_EQ(std::count(platform.calls.begin(), platform.calls.end(), "hide"), 1);
}

TEST_F(Visibility, ShowWithin500msCancelsTheHide) {
  shown_and_settled();
  call("hide_panel");
  platform.advance(200ms);
  panel::show_panel(app);
  platform.advance(2000ms);
  // The show after the hide sends margins and "panel-shown" again, and no "panel-hidden" follows.
  EXPECT_EQ(events(), (Events{"panel-hiding", "panel-margins", "panel-shown"}));
  EXPECT_EQ(platform.visible, true);
  // A late answer of the page to the cancelled hide changes nothing either.
  call("finish_hide");
  EXPECT_EQ(platform.visible, true);
}

TEST_F(Visibility, HideShowHideKeepsOnlyTheSecondFallback) {
  shown_and_settled();
  call("hide_panel");  // t=0, its fallback at 500
  platform.advance(200ms);
  panel::show_panel(app);
  platform.advance(100ms);
  call("hide_panel");  // t=300, its fallback at 800
  platform.advance(200ms);
  // t=500 has passed; the first fallback was cancelled by the show.
  EXPECT_EQ(platform.visible, true) << "the first hide's fallback must not fire";
  platform.advance(299ms);
  EXPECT_EQ(platform.visible, true);
  // t=800, the second hide's fallback.
  platform.advance(1ms);
  EXPECT_EQ(platform.visible, false);
  EXPECT_EQ(events(), (Events{"panel-hiding", "panel-margins", "panel-shown", "panel-hiding", "panel-hidden"}));
}

TEST_F(Visibility, FinishHideWithNothingToDoSendsNothing) {
  // Nothing is hiding, on a hidden and then on a shown panel.
  call("finish_hide");
  shown_and_settled();
  call("finish_hide");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(platform.visible, true);
}

TEST_F(Visibility, NoPanelWindowMeansNothingHappens) {
  // With no panel window every entry point returns before touching the platform or sending events.
  platform.panel_exists = false;
  panel::show_panel(app);
  panel::toggle_panel(app);
  panel::shortcut_toggle(app);
  call("hide_panel");
  call("finish_hide");
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(platform.calls.empty());
}

// What each toggle does from a given state: "show" (with or without the
// panel-shown event) or "hide" (panel-hiding).
struct ToggleCase {
  std::string name;
  // What the platform reports for the window's visibility; nullopt is a failed query.
  std::optional<bool> visible;
  // Whether a hide is pending before the toggle.
  bool hiding;
  // Whether the window is key; nullopt when that is unknown.
  std::optional<bool> key;
  // Expected events from toggle_panel.
  Events status_item;  // toggle_panel
  // Expected events from shortcut_toggle; empty means the panel is brought forward without an
  // event.
  Events shortcut;     // shortcut_toggle
};

class Toggles : public Visibility, public ::testing::WithParamInterface<ToggleCase> {
 protected:
  // Sets the case's state and clears events so both toggles start from the same state; recorded
  // calls are kept.
  void arrange() {
    const auto& c = GetParam();
    app.state->hiding = c.hiding;
    platform.visible = c.visible;
    platform.key = c.key;
    platform.events.clear();
  }
  // Drops "panel-margins" so each case compares only whether the toggle showed or hid.
  Events without_margins() {
    Events out;
    for (auto& name : events())
      if (name != "panel-margins") out.push_back(name);
    return out;
  }
};

TEST_P(Toggles, StatusItemAndShortcutActOnTheState) {
  arrange();
  panel::toggle_panel(app);
  EXPECT_EQ(without_margins(), GetParam().status_item) << "status item";
  // The first toggle changed the state, so it is set up again for the second one.
  arrange();
  panel::shortcut_toggle(app);
  EXPECT_EQ(without_margins(), GetParam().shortcut) << "shortcut";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Toggles,
    ::testing::Values(
        ToggleCase{"hidden", false, false, false, {"panel-shown"}, {"panel-shown"}},
        ToggleCase{"shown_key", true, false, true, {"panel-hiding"}, {"panel-hiding"}},
        // Behind another program: the shortcut brings it forward, the status item hides it.
        ToggleCase{"shown_not_key", true, false, false, {"panel-hiding"}, {}},
        ToggleCase{"shown_key_unknown", true, false, std::nullopt, {"panel-hiding"}, {}},
        ToggleCase{"hiding", true, true, true, {"panel-shown"}, {"panel-shown"}},
        ToggleCase{"visibility_unknown", std::nullopt, false, true, {"panel-shown"}, {"panel-shown"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Visibility, ShortcutOnABackgroundPanelFocusesItThenTheNextPressHides) {
  shown_and_settled();
  platform.key = false;
  panel::shortcut_toggle(app);
  // The first press only makes the window key, with margins but no "panel-shown".
  EXPECT_EQ(platform.key, true);
  EXPECT_EQ(events(), Events{"panel-margins"});
  panel::shortcut_toggle(app);
  // Now key, so the same press hides.
  EXPECT_EQ(events(), (Events{"panel-margins", "panel-hiding"}));
}

}  // namespace
}  // namespace dp
