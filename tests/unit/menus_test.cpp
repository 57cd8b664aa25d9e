/*
 * Tests the menus. build_status_menu and build_link_menu produce item lists, which are compared as
 * Rows of id, label and accelerator. show_bar_menu and show_link_menu pop these menus up through
 * the fake platform. on_menu_event routes each clicked id to an emitted page event, a change of
 * panel visibility, work posted for the main thread, or an external opener. The MenuEvents fixture
 * combines stubbed command-line tools with a fake app whose platform records popups, events, calls
 * and posted work.
 */
#include "lib/menus.h"

#include <gtest/gtest.h>

#include "app_config.h"
#include "settings/app.h"
#include "support/fake_app.h"
#include "support/stub_tools.h"

namespace dp {
namespace {

// Flattens a menu item into a value that gtest can compare and print.
struct Row {
  std::string id;
  std::string label;
  std::optional<std::string> accelerator;
};

std::vector<Row> rows(const Menu& menu) {
  std::vector<Row> out;
  for (const auto& item : menu) out.push_back({item.id, item.label, item.accelerator});
  return out;
}

bool operator==(const Row& a, const Row& b) {
  return a.id == b.id && a.label == b.label && a.accelerator == b.accelerator;
}

// Lets gtest print mismatched rows readably, with "-" standing for no accelerator.
void PrintTo(const Row& row, std::ostream* out) {
  *out << "{" << row.id << ", " << row.label << ", " << row.accelerator.value_or("-") << "}";
}

// A separator appears as an item with an empty id, an empty label and no accelerator.
const Row kSeparator{"", "", std::nullopt};

const std::vector<Row> kBarMenu = {
    {"settings", "Settings\u2026", "CmdOrCtrl+,"},
    {"updates", "Check for Updates\u2026", std::nullopt},
    kSeparator,
    {"about", "About", std::nullopt},
    {"feedback", "Give Feedback\u2026", std::nullopt},
    kSeparator,
    {"quit", "Quit", "CmdOrCtrl+Q"},
};

TEST(StatusMenu, HasTheShowHideItemWithTheStoredShortcutOnlyWhenAsked) {
  auto with_toggle = rows(build_status_menu(true, "Ctrl+Shift+Space"));
  // When asked for, the "toggle" item and a separator come before the rest of the bar menu.
  std::vector<Row> expected = {{"toggle", "Driftpocket", "Ctrl+Shift+Space"}, kSeparator};
  expected.insert(expected.end(), kBarMenu.begin(), kBarMenu.end());
  EXPECT_EQ(with_toggle, expected);

  EXPECT_EQ(rows(build_status_menu(false, "Ctrl+Shift+Space")), kBarMenu);
  // With no stored shortcut, the toggle item carries no accelerator.
  EXPECT_EQ(rows(build_status_menu(true, std::nullopt)).front(), (Row{"toggle", "Driftpocket", std::nullopt}));
}

TEST(LinkMenu, HasItsThreeItems) {
  EXPECT_EQ(rows(build_link_menu()), (std::vector<Row>{{"link-open", "Open Link", std::nullopt},
                                                        {"link-copy", "Copy Link", std::nullopt},
                                                        kSeparator,
                                                        {"link-remove", "Remove Link", std::nullopt}}));
}

class MenuEvents : public testing::StubTools, protected testing::FakeApp {};

TEST_F(MenuEvents, BarMenuPopsUpWithoutTheShowHideItem) {
  ASSERT_TRUE(show_bar_menu(app));
  ASSERT_EQ(platform.popups.size(), 1u);
  EXPECT_EQ(rows(platform.popups[0]), kBarMenu);
}

TEST_F(MenuEvents, LinkMenuPopsUp) {
  ASSERT_TRUE(show_link_menu(app));
  ASSERT_EQ(platform.popups.size(), 1u);
  EXPECT_EQ(rows(platform.popups[0]), rows(build_link_menu()));
}

TEST_F(MenuEvents, PopupFailuresAnswerTheMenuServicesText) {
  // Setting popup_result to a failure makes both popup functions return that text unchanged, and
  // no page event is emitted.
  platform.popup_result = fail("no window to show the menu over");
  for (auto show : {show_bar_menu, show_link_menu}) {
    auto result = show(app);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "no window to show the menu over");
  }
  EXPECT_TRUE(platform.events.empty());
}

struct LinkChoice {
  std::string id;
  std::string payload;
};

class LinkChoices : public MenuEvents, public ::testing::WithParamInterface<LinkChoice> {};

TEST_P(LinkChoices, ReachThePageAsLinkMenuEvents) {
  on_menu_event(app, GetParam().id);
  ASSERT_EQ(platform.events.size(), 1u);
  EXPECT_EQ(platform.events[0].name, "link-menu");
  EXPECT_EQ(platform.events[0].payload, Json(GetParam().payload));
  // A link choice only emits "link-menu" with "open", "copy" or "remove" as its payload, and makes
  // no platform call.
  EXPECT_TRUE(platform.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, LinkChoices,
                         ::testing::Values(LinkChoice{"link-open", "open"}, LinkChoice{"link-copy", "copy"},
                                           LinkChoice{"link-remove", "remove"}));

class IgnoredIds : public MenuEvents, public ::testing::WithParamInterface<std::string> {};

TEST_P(IgnoredIds, DoNothing) {
  on_menu_event(app, GetParam());
  // Running the posted work shows that an ignored id queues nothing for later either.
  platform.run_posted();
  EXPECT_TRUE(platform.events.empty());
  EXPECT_TRUE(platform.calls.empty());
  EXPECT_TRUE(platform.popups.empty());
}

// These are near misses: a different case, a trailing space, a prefix or an extension of a real
// id, and an empty id, so an id must match exactly.
INSTANTIATE_TEST_SUITE_P(Table, IgnoredIds,
                         ::testing::Values("", "undo", "select-all", "close-window", "link-", "link-paste",
                                           "Quit", "toggle ", "link-open-"));

TEST_F(MenuEvents, QuitAsksThePageToSaveAndDoesNotEndTheProgramAtOnce) {
  on_menu_event(app, "quit");
  EXPECT_EQ(platform.event_names(), std::vector<std::string>{"quit-requested"});
  // Quit only emits "quit-requested", and exit_code stays unset, so the page gets its chance to
  // save first.
  EXPECT_FALSE(platform.exit_code);
}

TEST_F(MenuEvents, ToggleShowsAHiddenPanel) {
  platform.visible = false;
  on_menu_event(app, "toggle");
  EXPECT_EQ(platform.visible, true);
}

TEST_F(MenuEvents, SettingsShowsThePanelThenAsksForTheSettingsView) {
  platform.visible = false;
  on_menu_event(app, "settings");
  EXPECT_EQ(platform.visible, true);
  auto names = platform.event_names();
  ASSERT_FALSE(names.empty());
  // Only the last event is pinned down: open-settings comes after the panel is shown.
  EXPECT_EQ(names.back(), "open-settings");
  EXPECT_EQ(platform.events.back().payload, Json(nullptr));
}

TEST_F(MenuEvents, AboutOpensTheAboutPanelLaterOnTheMainThread) {
  on_menu_event(app, "about");
  // About goes through posted work, so there is no call before run_posted and exactly one "about"
  // call after it.
  EXPECT_TRUE(platform.calls.empty());
  platform.run_posted();
  EXPECT_EQ(platform.calls, std::vector<std::string>{"about"});
}

TEST_F(MenuEvents, FeedbackOpensAMailToTheFeedbackAddress) {
  // The stub xdg-open writes each argument followed by a NUL to a temporary file and then renames
  // it, so the test never reads a half-written file.
  stub("xdg-open", "printf '%s\\0' \"$@\" > \"$HOME/mail.tmp\" && mv \"$HOME/mail.tmp\" \"$HOME/mail\"");
  on_menu_event(app, "feedback");
  // The opener runs asynchronously, so the test polls until the file appears.
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(home() / "mail"); }));
  EXPECT_EQ(read(home() / "mail"), "mailto:" + std::string(config::feedback_mail) + std::string(1, '\0'));
  EXPECT_TRUE(platform.calls.empty());
  EXPECT_TRUE(platform.events.empty());
}

TEST_F(MenuEvents, FeedbackWithoutAnOpenerIsIgnored) {
  // With no xdg-open on PATH, the feedback click emits nothing.
  only_stubs_on_path();
  on_menu_event(app, "feedback");
  EXPECT_TRUE(platform.events.empty());
}

}  // namespace
}  // namespace dp
