/*
 * Table-driven tests of parse_command_line, where each case gives the arguments and either the
 * expected Invocation or the exact refusal text. Every accepted result is turned back into
 * arguments with to_arguments and parsed again, so what is handed to a running instance must give
 * the same Invocation. A separate test checks that usage starts with a Usage line naming the
 * program path it was given and mentions each action option.
 */
#include "lib/command_line.h"

#include <gtest/gtest.h>

namespace dp {
namespace {

using Strings = std::vector<std::string>;

struct ParseCase {
  std::string name;
  Strings arguments;
  std::optional<Invocation> expected;  // none: refused
  // Compared only when expected is empty; accepted cases leave it blank.
  std::string error = {};
};

class CommandLine : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLine, ReadsOneActionAndRefusesEverythingElseWithAText) {
  const auto& c = GetParam();
  auto parsed = parse_command_line(c.arguments);
  if (c.expected) {
    // Streams the refusal text so a wrongly refused case shows why.
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(*parsed, *c.expected);
    // What a running instance is handed reads back the same.
    auto handed_over = parse_command_line(to_arguments(*parsed));
    // The round trip must succeed and match, e.g. {"--new", "--toggle"} must come back as text
    // "--toggle", not as a second action.
    ASSERT_TRUE(handed_over);
    EXPECT_EQ(*handed_over, *parsed);
  } else {
    ASSERT_FALSE(parsed);
    // The whole message is compared, so any change of wording breaks these cases.
    EXPECT_EQ(parsed.error(), c.error);
  }
}

// One text covers two different actions, the same action twice, and --help after --new's text.
const std::string kOneAtATime = "only one of --toggle, --show, --hide, --new, --help and --version at a time";

// The lambda turns each case's name into the test's suffix, so names must be unique and usable as
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(
        ParseCase{"nothing", {}, Invocation{}},
        ParseCase{"toggle", {"--toggle"}, Invocation{LaunchAction::toggle, "", false}},
        ParseCase{"show", {"--show"}, Invocation{LaunchAction::show, "", false}},
        ParseCase{"hide", {"--hide"}, Invocation{LaunchAction::hide, "", false}},
        ParseCase{"help", {"--help"}, Invocation{LaunchAction::help, "", false}},
        ParseCase{"short_help", {"-h"}, Invocation{LaunchAction::help, "", false}},
        ParseCase{"version", {"--version"}, Invocation{LaunchAction::version, "", false}},
        ParseCase{"new_text", {"--new", "Buy milk"}, Invocation{LaunchAction::add_note, "Buy milk", false}},
        ParseCase{"new_stdin", {"--new", "-"}, Invocation{LaunchAction::add_note, "-", false}},
        // The text is the next argument whatever it looks like.
        ParseCase{"new_dashes", {"--new", "--toggle"}, Invocation{LaunchAction::add_note, "--toggle", false}},
        ParseCase{"new_empty", {"--new", ""}, Invocation{LaunchAction::add_note, "", false}},
        ParseCase{"automation", {"--automation"}, Invocation{LaunchAction::start, "", true}},
        ParseCase{"automation_and_hide", {"--hide", "--automation"}, Invocation{LaunchAction::hide, "", true}},
        ParseCase{"unknown", {"--frobnicate"}, std::nullopt, "unknown option --frobnicate"},
        ParseCase{"unknown_after_action", {"--show", "-x"}, std::nullopt, "unknown option -x"},
        ParseCase{"loose_word", {"notes"}, std::nullopt, "unexpected argument notes"},
        ParseCase{"new_without_text", {"--new"}, std::nullopt,
                  "--new needs the card's text, or - to read it from standard input"},
        ParseCase{"two_actions", {"--show", "--hide"}, std::nullopt, kOneAtATime},
        ParseCase{"action_twice", {"--toggle", "--toggle"}, std::nullopt, kOneAtATime},
        ParseCase{"new_then_help", {"--new", "x", "--help"}, std::nullopt, kOneAtATime}),
    [](const auto& info) { return info.param.name; });

TEST(Usage, NamesEveryOptionAndTheProgram) {
  auto text = usage("/usr/bin/driftpocket");
  EXPECT_TRUE(text.starts_with("Usage: /usr/bin/driftpocket [OPTION]\n"));
  // "--new TEXT" also checks that the placeholder for --new's argument is shown.
  for (const char* option : {"--toggle", "--show", "--hide", "--new TEXT", "--help", "--version"})
    EXPECT_NE(text.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace dp
