/*
 * Drives the panel's placement code against a fake platform and checks what it asks for: the
 * window size and position requests, the margins kept in app state and sent as a "panel-margins"
 * event, and the zoom given to the page. An offset measures how far the 360-point column sits left
 * of its home, which is 8 points in from the work area's right edge, and max_offset caps it. The
 * monitor follows the pointer, read in points, and falls back to the panel's own monitor. Commands
 * such as move_panel, panel_margins, set_zoom and reset_settings go through dispatch, so each test
 * checks both the answer and the recorded side effects.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "settings/app.h"
#include "lib/bridge.h"
#include "panel/placement.h"
#include "support/data_folder.h"
#include "support/fake_app.h"

namespace dp {
namespace {

// Frames and work areas are in physical pixels, and the scale divides them into points. The scale
// defaults to 1, so most cases are already in points.
Monitor screen(PixelRect frame, PixelRect work_area, double scale = 1.0) { return Monitor{frame, work_area, scale}; }

// Each test gets a fresh data folder and the fake app's `platform`. The assertions read the calls,
// events, page zoom and pointer state it records.
class Placement : public testing::DataFolderTest, protected testing::FakeApp {};

// One placement: the monitor and offset go in. Out come the expected "size WxH" and "position x,y"
// calls and the left and right margins.
struct PlaceCase {
  std::string name;
  Monitor monitor;
  double offset;
  std::string size;
  std::string position;
  double left;
  double right;
};

class PlaceTable : public Placement, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PlaceTable, SizesAndPositionsTheWindowAndReportsTheMargins) {
  const auto& c = GetParam();
  panel::place_panel(app, c.monitor, c.offset);
  // Exactly two calls are made, size before position, both in points.
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"size " + c.size, "position " + c.position}));
  auto margins = app.state->margins.get();
  EXPECT_DOUBLE_EQ(margins.left, c.left);
  EXPECT_DOUBLE_EQ(margins.right, c.right);
  // There is one event per placement. Its payload is the two margins followed by the page zoom,
  // which is 1.0 because no zoom is set.
  ASSERT_EQ(platform.events.size(), 1u);
  EXPECT_EQ(platform.events[0].name, "panel-margins");
  EXPECT_EQ(platform.events[0].payload, Json::array({c.left, c.right, 1.0}));
}

// Traced for "middle": the column's right edge is 1440 - 8 - 100 = 1332, so the column spans
// 972..1332. With 32 on each side the window is 424 wide at 940. For "narrow", 300 - 8 - 360
// leaves -68 on the left, and the window fills the screen from 0.
INSTANTIATE_TEST_SUITE_P(
    Table, PlaceTable,
    ::testing::Values(
        // 1440 wide: gap 8, room 1072, the column from 1072 to 1432.
        PlaceCase{"home", screen({0, 0, 1440, 900}, {0, 0, 1440, 900}), 0, "400x900", "1040,0", 32, 8},
        // At max_offset (1064) the room on the left is 8: the window starts at the work area's left edge.
        PlaceCase{"max", screen({0, 0, 1440, 900}, {0, 0, 1440, 900}), 1064, "400x900", "0,0", 8, 32},
        PlaceCase{"middle", screen({0, 0, 1440, 900}, {0, 0, 1440, 900}), 100, "424x900", "940,0", 32, 32},
        // A work area below a top bar and right of a dock.
        PlaceCase{"work area", screen({0, 0, 1440, 900}, {60, 30, 1380, 870}), 0, "400x870", "1040,30", 32, 8},
        // Physical pixels at scale 2 are halved into points.
        PlaceCase{"scale 2", screen({0, 0, 2880, 1800}, {0, 60, 2880, 1740}, 2.0), 0, "400x870", "1040,30", 32, 8},
        // A second screen to the right of the first.
        PlaceCase{"second", screen({1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}), 0, "400x1080", "2960,0", 32, 8},
        // Narrower than 376 points: the margins shrink with the room.
        PlaceCase{"narrow", screen({0, 0, 300, 600}, {0, 0, 300, 600}), 0, "300x600", "0,0", -68, 8}),
    [](const auto& info) {
      // gtest parameter names may hold only letters, digits and underscores, so the spaces in
      // names such as "work area" become '_'.
      std::string name = info.param.name;
      for (auto& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// 1440 - 360 - 16 = 1064. At scale 2, 2880 pixels are 1440 points and give the same result. For a
// 300-wide screen, 300 - 376 would be -76, which is clamped to 0.
TEST_F(Placement, MaxOffsetIsTheWorkAreaWidthLessTheColumnAndReserveButNeverNegative) {
  EXPECT_DOUBLE_EQ(panel::max_offset(screen({0, 0, 1440, 900}, {0, 0, 1440, 900})), 1064);
  EXPECT_DOUBLE_EQ(panel::max_offset(screen({0, 0, 2880, 1800}, {0, 0, 2880, 1800}, 2)), 1064);
  EXPECT_DOUBLE_EQ(panel::max_offset(screen({0, 0, 300, 600}, {0, 0, 300, 600})), 0);
}

// 1000,400 at scale 2 gives 500,200. With no main screen the scale is taken as 1, and with no
// pointer there is no point at all.
TEST_F(Placement, CursorPointDividesByTheMainScreensScale) {
  platform.pointer = Point{1000, 400};
  platform.main = screen({0, 0, 2880, 1800}, {0, 0, 2880, 1800}, 2.0);
  auto point = panel::cursor_point(platform);
  ASSERT_TRUE(point);
  EXPECT_DOUBLE_EQ(point->x, 500);
  EXPECT_DOUBLE_EQ(point->y, 200);

  platform.main = std::nullopt;
  EXPECT_DOUBLE_EQ(panel::cursor_point(platform)->x, 1000);

  platform.pointer = std::nullopt;
  EXPECT_FALSE(panel::cursor_point(platform));
}

TEST_F(Placement, ChoosesTheMonitorUnderThePointerElseThePanelsOwn) {
  const Monitor left = screen({0, 0, 1440, 900}, {0, 0, 1440, 900});
  const Monitor right = screen({1440, 0, 1920, 1080}, {1440, 0, 1920, 1080});
  platform.monitor_list = std::vector<Monitor>{left, right};
  platform.current_monitor = left;

  platform.pointer = Point{2000, 500};
  EXPECT_EQ(panel::choose_monitor(platform)->frame.x, 1440);
  // 1439 is the left screen's last pixel column and 1440 starts the right one, so the right edge
  // of a frame is exclusive.
  platform.pointer = Point{1439, 899};
  EXPECT_EQ(panel::choose_monitor(platform)->frame.x, 0);

  // When the pointer is missing, lies over no monitor, or the list cannot be read, the panel's
  // current monitor is chosen. Without that as well, nothing is chosen.
  platform.current_monitor = right;
  platform.pointer = std::nullopt;  // no pointer: the panel's monitor
  EXPECT_EQ(panel::choose_monitor(platform)->frame.x, 1440);
  platform.pointer = Point{5000, 5000};  // under no monitor
  EXPECT_EQ(panel::choose_monitor(platform)->frame.x, 1440);
  platform.pointer = Point{100, 100};
  platform.monitor_list = std::nullopt;  // list unavailable
  EXPECT_EQ(panel::choose_monitor(platform)->frame.x, 1440);
  platform.current_monitor = std::nullopt;
  EXPECT_FALSE(panel::choose_monitor(platform));
}

TEST_F(Placement, MonitorRectanglesAreComparedInTheirOwnPoints) {
  // A scale-2 screen of 2880 physical pixels spans 0..1440 points.
  platform.monitor_list = std::vector<Monitor>{screen({0, 0, 2880, 1800}, {0, 0, 2880, 1800}, 2.0),
                                               screen({2880, 0, 1920, 1080}, {2880, 0, 1920, 1080}, 1.0)};
  // With no main screen the pointer is used unscaled. It is compared against each frame divided by
  // its own scale: 0..1440 for the first screen and 2880..4800 for the second.
  platform.main = std::nullopt;
  platform.pointer = Point{1500, 100};
  // 1500 lies beyond the first screen's 1440 points but before the second's 2880.
  platform.current_monitor = std::nullopt;
  // There is no current monitor to fall back on, so a point between screens leaves nothing chosen.
  EXPECT_FALSE(panel::choose_monitor(platform));
  platform.pointer = Point{1400, 100};
  EXPECT_EQ(panel::choose_monitor(platform)->frame.width, 2880u);
}

// A requested offset, whether the drag has ended, and the offset expected back after clamping.
struct MoveCase {
  double offset;
  bool done;
  double answer;
};

class MoveTable : public Placement, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTable, ClampsTheOffsetAndKeepsItInMemory) {
  auto answer = dispatch(app, "move_panel", Json{{"offset", GetParam().offset}, {"done", GetParam().done}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, Json(GetParam().answer));
  EXPECT_DOUBLE_EQ(app.state->settings.get().offsetX, GetParam().answer);
  // Every move places the panel again, so one margins event is sent even when the offset was
  // clamped.
  EXPECT_EQ(platform.event_names(), std::vector<std::string>{"panel-margins"});
}

// While dragging, the offset may pass each end by 6 (-50 gives -6, 5000 gives 1070). Once done it
// is held to 0..1064 on a 1440 screen. Values inside pass through unchanged, fractions included.
INSTANTIATE_TEST_SUITE_P(Table, MoveTable,
                         ::testing::Values(MoveCase{-50, false, -6}, MoveCase{-50, true, 0}, MoveCase{5000, false, 1070},
                                           MoveCase{5000, true, 1064}, MoveCase{1067, false, 1067},
                                           MoveCase{250.5, true, 250.5}));

TEST_F(Placement, MovePanelStoresTheOffsetOnlyWhenDone) {
  ASSERT_TRUE(dispatch(app, "move_panel", Json{{"offset", 120}, {"done", false}}));
  // A move still under way changes only memory, so settings.json has not been written yet.
  EXPECT_FALSE(read("settings.json"));
  ASSERT_TRUE(dispatch(app, "move_panel", Json{{"offset", -50}, {"done", true}}));
  // The finished move stores the clamped 0, not the requested -50, beside the other settings.
  EXPECT_EQ(read("settings.json"), "{\n  \"shortcut\": \"Alt+Cmd+KeyN\",\n  \"theme\": \"system\",\n  \"offsetX\": 0.0,\n  \"zoom\": 1.0\n}");
}

TEST_F(Placement, MovePanelAnswersTheSaveFailureButKeepsTheMove) {
  // The data folder's place is taken by a file, so the settings cannot be written.
  std::filesystem::create_directories(data().parent_path());
  std::ofstream(data()) << "not a folder";
  auto answer = dispatch(app, "move_panel", Json{{"offset", 40}, {"done", true}});
  // The save error becomes the answer, yet the offset 40 stays in memory and the panel was still
  // placed.
  ASSERT_FALSE(answer);
  EXPECT_FALSE(answer.error().empty());
  EXPECT_DOUBLE_EQ(app.state->settings.get().offsetX, 40);
  EXPECT_EQ(platform.event_names(), std::vector<std::string>{"panel-margins"});
}

TEST_F(Placement, MovePanelWithoutAMonitorPlacesNothingAndKeepsTheOffset) {
  app.state->settings.with([](settings::Settings& s) { s.offsetX = 75; });
  platform.current_monitor = std::nullopt;
  // With no current monitor, the request is dropped. The answer is the stored 75, not 300, and
  // nothing is placed, sent or written.
  auto answer = dispatch(app, "move_panel", Json{{"offset", 300}, {"done", true}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, Json(75.0));
  EXPECT_TRUE(platform.calls.empty());
  EXPECT_TRUE(platform.events.empty());
  EXPECT_FALSE(read("settings.json"));
}

TEST_F(Placement, MarginsAreThoseOfTheLastPlacementAndStartAt32And8) {
  // Before any placement the margins are the home ones with zoom 1. After a move to 1064 they
  // become 8 and 32, as in the "max" case.
  EXPECT_EQ(*dispatch(app, "panel_margins", Json::object()), Json::array({32.0, 8.0, 1.0}));
  ASSERT_TRUE(dispatch(app, "move_panel", Json{{"offset", 1064}, {"done", false}}));
  EXPECT_EQ(*dispatch(app, "panel_margins", Json::object()), Json::array({8.0, 32.0, 1.0}));
}

// ---- zoom ----

TEST_F(Placement, ZoomWidensTheColumnAndTheMarginsAreToldInPagePixels) {
  const Monitor wide = screen({0, 0, 1440, 900}, {0, 0, 1440, 900});
  // A text scale of 1.25 times the zoom setting of 1.2 gives a page zoom of 1.5.
  app.state->text_scale.store(1.25);
  app.state->settings.with([](settings::Settings& s) { s.zoom = 1.2; });
  panel::place_panel(app, wide, 0);
  // The column is 360 × 1.5 = 540 wide, with the margins 32 and 8 beside it.
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"size 580x900", "position 860,0"}));
  EXPECT_EQ(platform.page_zoom, 1.5);
  // The page hears the margins in its own pixels, the points divided by the zoom, with the zoom
  // itself last.
  EXPECT_EQ(platform.events.at(0).payload, Json::array({32 / 1.5, 8 / 1.5, 1.5}));
  EXPECT_EQ(*dispatch(app, "panel_margins", Json::object()), Json::array({32 / 1.5, 8 / 1.5, 1.5}));
  // 1440 - 540 - 16 = 884.
  EXPECT_DOUBLE_EQ(panel::max_offset(wide, 1.5), 1440 - 540 - 16);
  // Placed again at the same zoom, the page is not zoomed again.
  platform.page_zoom.reset();
  panel::place_panel(app, wide, 10);
  // page_zoom was emptied just above, so it still being empty shows that no zoom request was made.
  EXPECT_FALSE(platform.page_zoom);
}

TEST_F(Placement, TheZoomShrinksToFitTheScreenButNeverBelowTheUnzoomedColumn) {
  struct Case {
    double wanted;
    std::uint32_t width;
    double zoom;
  };
  // Wanting 2 on 1440 works: 720 + 16 fits, so 2 stands. Wanting 3 on 800 is shrunk to (800 - 16)
  // / 360, about 2.18. Wanting 2 on 300 would fit only at 0.79, but a wanted zoom of 1 or more is
  // not taken below 1. Wanted zooms under 1, such as 0.8 and 0.5, stand even where the column does
  // not fit.
  for (auto [wanted, width, zoom] : {Case{2, 1440, 2}, Case{3, 800, (800 - 16) / 360.0}, Case{2, 300, 1},
                                     Case{0.8, 300, 0.8}, Case{0.5, 1440, 0.5}}) {
    app.state->settings.with([&](settings::Settings& s) { s.zoom = wanted; });
    EXPECT_DOUBLE_EQ(panel::panel_zoom(app, screen({0, 0, width, 900}, {0, 0, width, 900})), zoom) << wanted << " " << width;
  }
}

TEST_F(Placement, SetZoomStoresShowsAndPlacesThePanelAgainWhereItStands) {
  app.state->settings.with([](settings::Settings& s) { s.offsetX = 100; });
  auto answer = dispatch(app, "set_zoom", Json{{"zoom", 1.25}});
  ASSERT_TRUE(answer) << answer.error();
  // The answer is an object that holds the zoom it applied.
  EXPECT_EQ((*answer)["zoom"], Json(1.25));
  EXPECT_EQ(platform.page_zoom, 1.25);
  // 450 wide, its right edge 100 + 8 left of the screen's.
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"size 514x900", "position 850,0"}));
  // The zoom is written to settings.json as well as applied to the page.
  EXPECT_EQ(settings::parse_settings(*read("settings.json")).zoom, 1.25);

  // Each of these values is refused, with its JSON form in the message, before anything is placed.
  // The stored zoom stays 1.25.
  for (double bad : {0.25, 3.5, -1.0}) {
    platform.calls.clear();
    auto refused = dispatch(app, "set_zoom", Json{{"zoom", bad}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "invalid zoom: " + Json(bad).dump());
    EXPECT_TRUE(platform.calls.empty());
  }
  EXPECT_EQ(app.state->settings.get().zoom, 1.25);
}

TEST_F(Placement, TheDesktopsTextScalingZoomsThePageAtOnce) {
  // At offset 0 the desktop's 1.5 alone zooms the page, giving the same 580-wide window at 860 as
  // the zoom test.
  panel::text_scale_changed(app, 1.5);
  EXPECT_EQ(platform.page_zoom, 1.5);
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"size 580x900", "position 860,0"}));
  // Nonsense from the desktop counts as no scaling.
  panel::text_scale_changed(app, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(platform.page_zoom, 1.0);
}

TEST_F(Placement, ResetTakesTheZoomBackWithoutMovingThePanel) {
  app.state->settings.with([](settings::Settings& s) { s.offsetX = 200; });
  ASSERT_TRUE(dispatch(app, "set_zoom", Json{{"zoom", 2}}));
  platform.calls.clear();
  // reset_settings sets the page zoom back to 1 and places the panel again at the stored offset of
  // 200. 1440 - 8 - 200 = 1232 is the column's right edge, so the 424-wide window starts at 840.
  ASSERT_TRUE(dispatch(app, "reset_settings", Json::object()));
  EXPECT_EQ(platform.page_zoom, 1.0);
  // Still 200 + 8 from the right edge: the page brings the panel home itself.
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"size 424x900", "position 840,0"}));
}

}  // namespace
}  // namespace dp
