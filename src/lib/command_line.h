// The program's command line: what one launch asks for. Parsed in the
// launched copy to refuse mistakes early, and again in the running instance
// when a launch hands its arguments over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace dp {

enum class LaunchAction { start, toggle, show, hide, add_note, help, version };

struct Invocation {
  LaunchAction action = LaunchAction::start;
  // add_note: the card's text; "-" until standard input has been read.
  std::string text;
  // Lets WebKitWebDriver drive the page (end-to-end tests).
  bool automation = false;

  bool operator==(const Invocation&) const = default;
};

// The arguments after the program's name. Fails with a text for people
// (an unknown option, --new without its text, two actions at once).
Result<Invocation> parse_command_line(const std::vector<std::string>& arguments);

// The arguments that ask a running instance for the same action.
std::vector<std::string> to_arguments(const Invocation& invocation);

// The --help text, for the program name as it was started.
std::string usage(std::string_view program);

}  // namespace dp
