#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "settings/app.h"
#include "lib/bridge.h"
#include "panel/pointer.h"
#include "panel/visibility.h"
#include "support/fake_app.h"

namespace dp {
namespace {

struct OverCase {
  std::string name;
  ContentBounds bounds;
  double x, y;
  bool over;
};

class OverContent : public ::testing::TestWithParam<OverCase> {};

TEST_P(OverContent, InsideTheWindowAndTheBounds) {
  const auto& c = GetParam();
  EXPECT_EQ(panel::over_content(c.bounds, c.x, c.y, 400, 1100), c.over);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OverContent,
    ::testing::Values(OverCase{"margin", {96, 32, 392, 500}, 20, 200, false},
                      OverCase{"card", {96, 32, 392, 500}, 100, 200, true},
                      OverCase{"above_top", {96, 32, 392, 500}, 100, 95.9, false},
                      OverCase{"right_edge_excluded", {96, 32, 392, 500}, 392, 200, false},
                      OverCase{"bottom_edge_excluded", {96, 32, 392, 500}, 100, 500, false},
                      OverCase{"no_bottom_limit", {96, 32, 392, 0}, 100, 1000, true},
                      OverCase{"no_right_limit", {96, 32, -1, 0}, 399, 200, true},
                      OverCase{"unreported_is_all_content", {0, 0, 0, 0}, 0, 0, true},
                      OverCase{"outside_window_right", {0, 0, 0, 0}, 400, 10, false},
                      OverCase{"outside_window_left", {0, 0, 0, 0}, -0.5, 10, false},
                      OverCase{"outside_window_below", {0, 0, 0, 0}, 10, 1100, false},
                      OverCase{"right_left_of_left", {0, 300, 100, 0}, 200, 10, false}),
    [](const auto& info) { return info.param.name; });

TEST(CursorNames, MatchExactlyElseArrow) {
  const std::vector<std::pair<std::string, CursorShape>> table = {
      {"pointer", CursorShape::pointer}, {"grab", CursorShape::open_hand},  {"grabbing", CursorShape::closed_hand},
      {"text", CursorShape::text},       {"default", CursorShape::arrow},   {"wait", CursorShape::arrow},
      {"Pointer", CursorShape::arrow},   {"", CursorShape::arrow}};
  for (const auto& [name, shape] : table) EXPECT_EQ(panel::cursor_for(name), shape) << name;
}

class Watcher : public ::testing::Test, protected testing::FakeApp {
 protected:
  std::unique_ptr<panel::PointerWatcher> watcher;

  void SetUp() override {
    watcher = std::make_unique<panel::PointerWatcher>(app);
    // A 400 × 900 panel at x 1040 on a 1440 × 900 screen, shown, not key.
    platform.visible = true;
    platform.key = false;
    app.state->panel_on_screen.open();
    set_bounds(96, 32, 392, 500);
  }
  void set_bounds(double top, double left, double right, double bottom) {
    ASSERT_TRUE(dispatch(app, "set_content_bounds", Json{{"top", top}, {"left", left}, {"right", right}, {"bottom", bottom}}));
  }
  // Puts the pointer at a point of the panel's page and looks once.
  void at(double x, double y) {
    platform.pointer = Point{1040 + x, y};
    watcher->tick();
  }
  std::vector<Json> hovers() const {
    std::vector<Json> out;
    for (const auto& e : platform.events)
      if (e.name == "native-hover") out.push_back(e.payload);
    return out;
  }
  std::vector<std::string> mouse_calls() const {
    std::vector<std::string> out;
    for (const auto& c : platform.calls)
      if (c.ends_with("-mouse")) out.push_back(c);
    return out;
  }
};

TEST_F(Watcher, ContentBoundsBecomeTheAreaClicksReachAtOnce) {
  EXPECT_EQ(platform.input_area, (std::array<double, 4>{32, 96, 392, 500}));
  // No right or bottom: open to the window's edges.
  set_bounds(10, 0, 0, 0);
  ASSERT_TRUE(platform.input_area);
  EXPECT_EQ((*platform.input_area)[0], 0);
  EXPECT_EQ((*platform.input_area)[1], 10);
  EXPECT_GE((*platform.input_area)[2], 100000);
  EXPECT_GE((*platform.input_area)[3], 100000);
}

TEST_F(Watcher, ClicksPassThroughOutsideTheContentAndNotInside) {
  at(20, 200);
  EXPECT_EQ(platform.ignores_mouse, true);
  at(100, 200);
  EXPECT_EQ(platform.ignores_mouse, false);
  at(101, 201);  // no change, no request
  EXPECT_EQ(mouse_calls(), (std::vector<std::string>{"ignore-mouse", "accept-mouse"}));
}

TEST_F(Watcher, BeforeThePageReportsBoundsTheWholeWindowTakesClicks) {
  app.state->content_bounds.set({});
  at(2, 880);
  at(398, 5);
  EXPECT_TRUE(mouse_calls().empty());
}

TEST_F(Watcher, AHeldButtonDelaysTheChangeUntilReleased) {
  at(100, 200);
  platform.buttons_down = true;
  at(10, 200);  // dragged out of the content
  EXPECT_TRUE(mouse_calls().empty());
  at(5, 300);
  EXPECT_TRUE(mouse_calls().empty());
  platform.buttons_down = false;
  at(5, 300);
  EXPECT_EQ(mouse_calls(), std::vector<std::string>{"ignore-mouse"});
  // A press that began outside stays with the window below until released.
  platform.buttons_down = true;
  at(100, 200);
  EXPECT_EQ(mouse_calls(), std::vector<std::string>{"ignore-mouse"});
  platform.buttons_down = std::nullopt;  // unknown counts as held
  at(100, 200);
  EXPECT_EQ(mouse_calls(), std::vector<std::string>{"ignore-mouse"});
  platform.buttons_down = false;
  at(100, 200);
  EXPECT_EQ(mouse_calls(), (std::vector<std::string>{"ignore-mouse", "accept-mouse"}));
}

TEST_F(Watcher, HoverStreamsPositionsOverTheContentThenOneNull) {
  at(100.7, 200.2);
  at(100.9, 200.9);  // same whole point: nothing new
  at(150, 300);
  at(20, 300);   // off the content: null
  at(10, 300);   // the margin: nothing more
  at(-30, 300);  // off the window
  EXPECT_EQ(hovers(), (std::vector<Json>{Json::array({100, 200}), Json::array({150, 300}), Json(nullptr)}));
}

TEST_F(Watcher, AKeyPanelGetsOneNullAndThenNothing) {
  at(100, 200);
  platform.key = true;
  at(110, 200);
  at(120, 210);
  EXPECT_EQ(hovers(), (std::vector<Json>{Json::array({100, 200}), Json(nullptr)}));
  platform.key = std::nullopt;  // unknown counts as not key
  at(120, 210);
  EXPECT_EQ(hovers().back(), Json::array({120, 210}));
}

TEST_F(Watcher, WorksInPointsOnAScaledScreen) {
  platform.main = Monitor{{0, 0, 2880, 1800}, {0, 0, 2880, 1800}, 2.0};
  platform.scale = 2.0;
  platform.outer_frame = PixelRect{2080, 0, 800, 1800};
  platform.pointer = Point{2080 + 200, 400};  // physical: 100, 200 points into the page
  watcher->tick();
  EXPECT_EQ(hovers(), std::vector<Json>{Json::array({100, 200})});
  EXPECT_TRUE(mouse_calls().empty());
}

// A zoomed page measures in pixels larger than points: its bounds are taken
// into points, and the positions it is told go back into its pixels.
TEST_F(Watcher, AZoomedPageIsToldAndHeardInItsOwnPixels) {
  app.state->page_zoom.store(2);
  set_bounds(48, 16, 196, 250);
  EXPECT_EQ(platform.input_area, (std::array<double, 4>{32, 96, 392, 500}));
  at(20, 200);
  EXPECT_EQ(platform.ignores_mouse, true);
  at(101, 201);
  EXPECT_EQ(platform.ignores_mouse, false);
  EXPECT_EQ(hovers(), std::vector<Json>{Json::array({50, 100})});
}

TEST_F(Watcher, NegativeFractionsTruncateTowardsZero) {
  set_bounds(-50, -50, 0, 0);
  platform.outer_frame = PixelRect{1040, 100, 400, 800};
  platform.pointer = Point{1040 + 10.5, 100 - 0.5};  // y = -0.5 lies above the window
  watcher->tick();
  EXPECT_TRUE(hovers().empty());
  platform.pointer = Point{1040 + 10.5, 100.75};
  watcher->tick();
  EXPECT_EQ(hovers(), std::vector<Json>{Json::array({10, 0})});
}

TEST_F(Watcher, AHiddenPanelChangesNothingAndKeepsItsState) {
  at(20, 200);
  platform.visible = false;
  platform.events.clear();
  platform.calls.clear();
  at(100, 200);
  at(300, 600);
  EXPECT_TRUE(platform.events.empty());
  EXPECT_TRUE(platform.calls.empty());
  platform.visible = true;
  at(20, 200);  // still ignoring from before: no new request
  EXPECT_TRUE(mouse_calls().empty());
}

TEST_F(Watcher, AFailedQuerySkipsTheTick) {
  for (auto spoil : std::vector<std::function<void()>>{
           [&] { platform.visible = std::nullopt; }, [&] { platform.outer_frame = std::nullopt; },
           [&] { platform.scale = std::nullopt; }, [&] { platform.pointer = std::nullopt; }}) {
    platform.visible = true;
    platform.outer_frame = PixelRect{1040, 0, 400, 900};
    platform.scale = 1.0;
    platform.pointer = Point{1060, 200};
    spoil();
    platform.calls.clear();
    platform.events.clear();
    watcher->tick();
    EXPECT_TRUE(platform.calls.empty());
    EXPECT_TRUE(platform.events.empty());
  }
}

TEST_F(Watcher, StartsOnItsOwnThreadEvery40ms) {
  panel::start_pointer_watcher(app);
  ASSERT_EQ(platform.periodic.size(), 1u);
  EXPECT_EQ(platform.periodic[0].period, std::chrono::milliseconds(40));
  platform.pointer = Point{1060, 200};
  platform.periodic[0].tick();
  EXPECT_EQ(platform.ignores_mouse, true);
}

// Where the pointer can be read only over the program's own windows, polling
// it would learn nothing: the platform follows it by events instead.
TEST_F(Watcher, NotStartedWhereThePointerCannotBeReadEverywhere) {
  platform.pointer_everywhere = false;
  panel::start_pointer_watcher(app);
  EXPECT_TRUE(platform.periodic.empty());
}

// The hidden program must not wake: the watcher's thread sleeps from the end
// of a hide until the next show, without a single look at the window.
TEST_F(Watcher, ParksWhileHiddenAndTicksAgainOnShow) {
  panel::start_pointer_watcher(app);
  ASSERT_EQ(platform.periodic.size(), 1u);
  ASSERT_TRUE(dispatch(app, "hide_panel", Json::object()));
  EXPECT_TRUE(app.state->panel_on_screen.is_open()) << "the hide animation still needs the watcher";
  ASSERT_TRUE(dispatch(app, "finish_hide", Json::object()));
  platform.pointer = Point{1060, 200};  // over the margin: a tick asks to ignore the mouse
  const int queries_before = platform.visibility_queries;

  std::thread ticker([&] { platform.periodic[0].tick(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (app.state->panel_on_screen.waiting() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_EQ(app.state->panel_on_screen.waiting(), 1u);
  EXPECT_EQ(platform.visibility_queries, queries_before);
  EXPECT_FALSE(platform.ignores_mouse.has_value());

  panel::show_panel(app);
  ticker.join();
  EXPECT_GT(platform.visibility_queries, queries_before);
  EXPECT_EQ(platform.ignores_mouse, true);
}

TEST_F(Watcher, SetCursorPicksTheShape) {
  ASSERT_TRUE(dispatch(app, "set_cursor", Json{{"cursor", "grab"}}));
  EXPECT_EQ(platform.cursor, CursorShape::open_hand);
  ASSERT_TRUE(dispatch(app, "set_cursor", Json{{"cursor", "wait"}}));
  EXPECT_EQ(platform.cursor, CursorShape::arrow);
}

}  // namespace
}  // namespace dp
