#include <gtest/gtest.h>

#include <set>

#include "lib/app.h"
#include "lib/bridge.h"
#include "support/fake_platform.h"

namespace dp {
namespace {

class BridgeTest : public ::testing::Test {
 protected:
  testing::FakePlatform platform;
  App app{platform};
  void SetUp() override { app.state = std::make_unique<AppState>(settings::Settings{}); }

  std::string error_of(std::string_view command, const Json& args) {
    auto result = dispatch(app, command, args);
    EXPECT_FALSE(result) << "expected " << command << " to fail";
    return result ? std::string() : result.error();
  }
};

TEST_F(BridgeTest, TableHoldsEveryHostCommandOnce) {
  EXPECT_EQ(host_commands().size(), 23u);
  std::set<std::string_view> names;
  for (const auto& command : host_commands()) names.insert(command.name);
  EXPECT_EQ(names.size(), 23u);
}

TEST_F(BridgeTest, UnknownCommandIsRefusedByName) {
  EXPECT_EQ(error_of("List_notes", Json::object()), "unknown command: List_notes");
  EXPECT_EQ(error_of("", Json::object()), "unknown command: ");
}

struct BadArgumentCase {
  std::string command;
  Json args;
  std::string error;
};

class BadArguments : public BridgeTest, public ::testing::WithParamInterface<BadArgumentCase> {};

TEST_P(BadArguments, StopBeforeTheBodyWithTheBridgesText) {
  EXPECT_EQ(error_of(GetParam().command, GetParam().args), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadArguments,
    ::testing::Values(
        BadArgumentCase{"save_note", Json::object(), "save_note: missing argument \"id\" (a string)"},
        BadArgumentCase{"save_note", Json{{"id", 5}}, "save_note: argument \"id\" must be a string"},
        BadArgumentCase{"save_note", Json{{"id", "a"}, {"list", "today"}},
                        "save_note: missing argument \"content\" (a string)"},
        BadArgumentCase{"set_open_tasks", Json{{"count", -1}},
                        "set_open_tasks: argument \"count\" must be a whole number from 0 to 4294967295"},
        BadArgumentCase{"set_open_tasks", Json{{"count", 4294967296ull}},
                        "set_open_tasks: argument \"count\" must be a whole number from 0 to 4294967295"},
        BadArgumentCase{"set_open_tasks", Json{{"count", 1.5}},
                        "set_open_tasks: argument \"count\" must be a whole number from 0 to 4294967295"},
        BadArgumentCase{"set_order", Json{{"list", "today"}, {"ids", Json::array({"a", 1})}},
                        "set_order: argument \"ids\" must be a list of strings"},
        BadArgumentCase{"set_order", Json{{"list", "today"}, {"ids", "a"}},
                        "set_order: argument \"ids\" must be a list of strings"},
        BadArgumentCase{"move_panel", Json{{"offset", "3"}, {"done", true}},
                        "move_panel: argument \"offset\" must be a number"},
        BadArgumentCase{"move_panel", Json{{"offset", 3}, {"done", 1}},
                        "move_panel: argument \"done\" must be true or false"},
        BadArgumentCase{"set_content_bounds", Json{{"top", 1}, {"left", 2}, {"right", 3}},
                        "set_content_bounds: missing argument \"bottom\" (a number)"},
        BadArgumentCase{"get_settings", Json::array(), "get_settings: arguments must be a JSON object"}));

TEST_F(BridgeTest, ExtraKeysAreIgnored) {
  auto result = dispatch(app, "get_settings", Json{{"unused", true}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->dump(), R"({"shortcut":"Alt+Cmd+KeyN","theme":"system","offsetX":0.0})");
}

TEST_F(BridgeTest, CountAcceptsTheWholeUnsigned32BitRange) {
  EXPECT_TRUE(dispatch(app, "set_open_tasks", Json{{"count", 0}}));
  EXPECT_TRUE(dispatch(app, "set_open_tasks", Json{{"count", 4294967295ull}}));
}

}  // namespace
}  // namespace dp
