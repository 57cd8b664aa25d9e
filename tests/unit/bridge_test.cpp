/*
 * Tests dispatch, which runs a named host command on an App with JSON arguments and answers either
 * JSON or an error text. BridgeTest uses only FakeApp's app. StoreCommands and StoreErrors add a
 * DataFolderTest folder, so the card and settings commands touch real files. The tables fix the
 * exact texts for unknown names, a copy without state, and arguments that are missing or of the
 * wrong kind or range. The store cases also check that a failing call leaves the files and the
 * in-memory settings as they were.
 */
#include <gtest/gtest.h>

#include <set>

#include "settings/app.h"
#include "lib/bridge.h"
#include "support/data_folder.h"
#include "support/fake_app.h"

namespace dp {
namespace {

// The fixture gets its app from FakeApp; its one helper wraps dispatch for calls that must fail.
class BridgeTest : public ::testing::Test, protected testing::FakeApp {
 protected:

  // Returns the error of a call that must fail. A success is recorded as a test failure and gives
  // an empty string, so the caller's comparison fails as well.
  std::string error_of(std::string_view command, const Json& args) {
    auto result = dispatch(app, command, args);
    EXPECT_FALSE(result) << "expected " << command << " to fail";
    return result ? std::string() : result.error();
  }
};

// The table size and the number of distinct names must both be 28, which means no name appears
// twice. Adding or removing a command must change both numbers.
TEST_F(BridgeTest, TableHoldsEveryHostCommandOnce) {
  EXPECT_EQ(host_commands().size(), 28u);
  std::set<std::string_view> names;
  for (const auto& command : host_commands()) names.insert(command.name);
  EXPECT_EQ(names.size(), 28u);
}

TEST_F(BridgeTest, UnknownCommandIsRefusedByName) {
  // Names are matched exactly, case included. An empty name gets the same message with nothing
  // after the colon.
  EXPECT_EQ(error_of("List_notes", Json::object()), "unknown command: List_notes");
  EXPECT_EQ(error_of("", Json::object()), "unknown command: ");
}

TEST_F(BridgeTest, ACopyThatNeverStartedAnswersNoCommand) {
  // Resetting app.state stands for a copy that never started. Commands such as get_settings and
  // list_notes are then refused with "not started:" and their name.
  app.state.reset();
  EXPECT_EQ(error_of("get_settings", Json::object()), "not started: get_settings");
  EXPECT_EQ(error_of("list_notes", Json::object()), "not started: list_notes");
}

struct BadArgumentCase {
  std::string command;
  Json args;
  std::string error;
};

// Lets gtest print a failing row as its command and compact JSON arguments.
void PrintTo(const BadArgumentCase& c, std::ostream* out) { *out << c.command << " " << c.args.dump(); }

class BadArguments : public BridgeTest, public ::testing::WithParamInterface<BadArgumentCase> {};

TEST_P(BadArguments, StopBeforeTheBodyWithTheBridgesText) {
  EXPECT_EQ(error_of(GetParam().command, GetParam().args), GetParam().error);
}

// Missing arguments name the expected kind; present ones of the wrong kind say what they must be.
// base and count must be whole numbers from 0 to 4294967295 (2^32 - 1), so -1, 4294967296, 1.5 and
// the string "1" are all refused. Arguments given as an array instead of an object are refused as
// a whole. The save_note rows show the order of the checks: with id and list present, the missing
// content is reported, and with content present, a bad base is.
INSTANTIATE_TEST_SUITE_P(
    Table, BadArguments,
    ::testing::Values(
        BadArgumentCase{"save_note", Json::object(), "save_note: missing argument \"id\" (a string)"},
        BadArgumentCase{"save_note", Json{{"id", 5}}, "save_note: argument \"id\" must be a string"},
        BadArgumentCase{"save_note", Json{{"id", "a"}, {"list", "today"}},
                        "save_note: missing argument \"content\" (a string)"},
        BadArgumentCase{"save_note", Json{{"id", "a"}, {"list", "today"}, {"content", ""}, {"base", "1"}},
                        "save_note: argument \"base\" must be a whole number from 0 to 4294967295"},
        BadArgumentCase{"delete_note", Json{{"id", "a"}, {"base", -1}},
                        "delete_note: argument \"base\" must be a whole number from 0 to 4294967295"},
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
        BadArgumentCase{"announce", Json{{"text", nullptr}}, "announce: argument \"text\" must be a string"},
        BadArgumentCase{"open_note_file", Json{{"id", Json::array()}},
                        "open_note_file: argument \"id\" must be a string"},
        BadArgumentCase{"get_settings", Json::array(), "get_settings: arguments must be a JSON object"}));

// An unknown key does not fail the call. The answer is the default settings in compact JSON, with
// offsetX and zoom dumped as floating-point numbers.
TEST_F(BridgeTest, ExtraKeysAreIgnored) {
  auto result = dispatch(app, "get_settings", Json{{"unused", true}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->dump(), R"({"shortcut":"Alt+Cmd+KeyN","theme":"system","offsetX":0.0,"zoom":1.0})");
}

// Both ends pass: 0 and 4294967295, the largest value the range message allows.
TEST_F(BridgeTest, CountAcceptsTheWholeUnsigned32BitRange) {
  EXPECT_TRUE(dispatch(app, "set_open_tasks", Json{{"count", 0}}));
  EXPECT_TRUE(dispatch(app, "set_open_tasks", Json{{"count", 4294967295ull}}));
}

// ---- the card and settings commands through the bridge ----

class StoreCommands : public testing::DataFolderTest, protected testing::FakeApp {};

// One row: a command, its arguments, and the error text it must answer while a seeded data folder
// is in place.
struct StoreErrorCase {
  std::string command;
  Json args;
  std::string error;
};

void PrintTo(const StoreErrorCase& c, std::ostream* out) { *out << c.command << " " << c.args.dump(); }

class StoreErrors : public StoreCommands, public ::testing::WithParamInterface<StoreErrorCase> {};

TEST_P(StoreErrors, AnswerTheTextAndChangeNothing) {
  put("notes/today/a.md", "a");
  put("order.json", R"({"today":["a"],"someday":[]})");
  put("settings.json", R"({"theme":"light"})");
  // The snapshot of the files must match after the call, and the in-memory settings must still
  // equal a default-constructed Settings, so a refused call writes nothing.
  auto before = snapshot();
  auto result = dispatch(app, GetParam().command, GetParam().args);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), GetParam().error);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(app.state->settings.get(), settings::Settings{});
}

// 65 bytes, one past the 64-byte limit card_store_test checks.
const std::string kLongId(65, 'f');

// Store checks answer "invalid note id:" or "unknown list:" with the raw value and no command
// prefix, embedded NUL and non-ASCII bytes included. Argument-type checks still carry the
// command's name. In the set_order row the first bad id, the empty one, is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Table, StoreErrors,
    ::testing::Values(
        StoreErrorCase{"save_note", Json{{"id", "a/b"}, {"list", "today"}, {"content", "x"}},
                       "invalid note id: a/b"},
        StoreErrorCase{"save_note", Json{{"id", kLongId}, {"list", "today"}, {"content", "x"}},
                       "invalid note id: " + kLongId},
        StoreErrorCase{"save_note", Json{{"id", std::string("a\0", 3)}, {"list", "today"}, {"content", "x"}},
                       "invalid note id: " + std::string("a\0", 3)},
        StoreErrorCase{"save_note", Json{{"id", "a"}, {"list", "Today"}, {"content", "x"}}, "unknown list: Today"},
        StoreErrorCase{"save_note", Json{{"id", ".."}, {"list", "trash"}, {"content", "x"}}, "invalid note id: .."},
        StoreErrorCase{"save_note", Json{{"id", "a"}, {"list", "today"}, {"content", nullptr}},
                       "save_note: argument \"content\" must be a string"},
        StoreErrorCase{"save_note", Json{{"id", "a"}, {"list", 1}, {"content", "x"}},
                       "save_note: argument \"list\" must be a string"},
        StoreErrorCase{"delete_note", Json{{"id", "caf\u00e9"}}, "invalid note id: caf\u00e9"},
        StoreErrorCase{"delete_note", Json::object(), "delete_note: missing argument \"id\" (a string)"},
        StoreErrorCase{"move_note", Json{{"id", "a"}, {"list", ""}}, "unknown list: "},
        StoreErrorCase{"move_note", Json{{"id", Json::array({"a"})}, {"list", "today"}},
                       "move_note: argument \"id\" must be a string"},
        StoreErrorCase{"set_order", Json{{"list", "trash"}, {"ids", Json::array({"../x"})}}, "unknown list: trash"},
        StoreErrorCase{"set_order", Json{{"list", "someday"}, {"ids", Json::array({"b", "", "c/"})}},
                       "invalid note id: "},
        StoreErrorCase{"set_order", Json{{"ids", Json::array()}}, "set_order: missing argument \"list\" (a string)"},
        StoreErrorCase{"set_theme", Json{{"theme", "Dark"}}, "unknown theme: Dark"},
        StoreErrorCase{"set_theme", Json{{"theme", true}}, "set_theme: argument \"theme\" must be a string"}));

// The unknown key x is ignored. save_note answers the file's time as an unsigned JSON number, and
// a listing must show the same value as updated.
TEST_F(StoreCommands, AnswersHaveTheirJsonForms) {
  auto saved = dispatch(app, "save_note", Json{{"id", "n"}, {"list", "someday"}, {"content", "# N"}, {"x", 1}});
  ASSERT_TRUE(saved) << saved.error();
  ASSERT_TRUE(saved->is_number_unsigned());
  auto updated = saved->get<std::uint64_t>();
  EXPECT_GT(updated, 0u);

  auto listed = dispatch(app, "list_notes", Json::object());
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->dump(),
            R"([{"id":"n","list":"someday","content":"# N","updated":)" + std::to_string(updated) + "}]");

  // move_note, set_order and delete_note each answer JSON null on success. Run in this order, they
  // leave the card in the trash with its saved text.
  for (auto [command, args] : {std::pair{"move_note", Json{{"id", "n"}, {"list", "today"}}},
                               std::pair{"set_order", Json{{"list", "today"}, {"ids", Json::array({"n"})}}},
                               std::pair{"delete_note", Json{{"id", "n"}}}}) {
    auto answered = dispatch(app, command, args);
    ASSERT_TRUE(answered) << command << ": " << answered.error();
    EXPECT_TRUE(answered->is_null()) << command;
  }
  EXPECT_EQ(read("trash/n.md"), "# N");

  // set_theme answers the whole settings object after the change. get_settings with null arguments
  // is accepted and must answer the same text.
  auto themed = dispatch(app, "set_theme", Json{{"theme", "dark"}});
  ASSERT_TRUE(themed);
  EXPECT_EQ(themed->dump(), R"({"shortcut":"Alt+Cmd+KeyN","theme":"dark","offsetX":0.0,"zoom":1.0})");
  EXPECT_EQ(dispatch(app, "get_settings", nullptr)->dump(), themed->dump());
}

}  // namespace
}  // namespace dp
