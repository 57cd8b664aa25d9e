/*
 * Turns a launch's arguments into one Invocation and back again. parse_command_line walks the
 * arguments left to right and looks each one up in kFlags through action_named; to_arguments
 * rebuilds flag text through name_of, so a running instance that parses those arguments gets an
 * equal Invocation. Both directions read the same table, which keeps a flag's spelling and its
 * action in step. usage is the fixed help text.
 */
#include "lib/command_line.h"

#include <array>
#include <optional>

#include "app_config.h"

namespace dp {

namespace {

struct Flag {
  std::string_view name;
  LaunchAction action;
};

// Each action appears once, so name_of has exactly one spelling to return; start has no entry and
// no flag.
constexpr std::array<Flag, 6> kFlags = {{
    {"--toggle", LaunchAction::toggle},
    {"--show", LaunchAction::show},
    {"--hide", LaunchAction::hide},
    {"--new", LaunchAction::add_note},
    {"--help", LaunchAction::help},
    {"--version", LaunchAction::version},
}};

std::optional<LaunchAction> action_named(std::string_view name) {
  // Accepted on input only: it is outside kFlags, so to_arguments never produces it.
  if (name == "-h") return LaunchAction::help;
  for (const auto& flag : kFlags)
    if (flag.name == name) return flag.action;
  return std::nullopt;
}

std::string_view name_of(LaunchAction action) {
  for (const auto& flag : kFlags)
    if (flag.action == action) return flag.name;
  return {};
}

}  // namespace

Result<Invocation> parse_command_line(const std::vector<std::string>& arguments) {
  Invocation invocation;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Allowed anywhere and any number of times, and it never counts as the one action.
    if (argument == "--automation") {
      invocation.automation = true;
      continue;
    }
    auto action = action_named(argument);
    if (!action) {
      // Anything starting with a dash is reported as an option, and any other word as a stray
      // argument.
      if (argument.starts_with("-")) return fail("unknown option " + argument);
      return fail("unexpected argument " + argument);
    }
    // A repeated action fails too: in "--show --show" the first already set show.
    if (invocation.action != LaunchAction::start)
      return fail("only one of --toggle, --show, --hide, --new, --help and --version at a time");
    invocation.action = *action;
    if (*action == LaunchAction::add_note) {
      // The next argument is taken as the text whatever it looks like: "--new --help" gives the
      // text "--help", and "-" is kept as it is.
      if (i + 1 == arguments.size()) return fail("--new needs the card's text, or - to read it from standard input");
      invocation.text = arguments[++i];
    }
  }
  return invocation;
}

std::vector<std::string> to_arguments(const Invocation& invocation) {
  std::vector<std::string> arguments;
  // The order is action, text, then --automation, which the parser accepts: add_note with "buy
  // milk" and automation gives {"--new", "buy milk", "--automation"}.
  if (invocation.action != LaunchAction::start) arguments.emplace_back(name_of(invocation.action));
  if (invocation.action == LaunchAction::add_note) arguments.push_back(invocation.text);
  if (invocation.automation) arguments.emplace_back("--automation");
  return arguments;
}

std::string usage(std::string_view program) {
  std::string name(program);
  return "Usage: " + name + " [OPTION]\n" + std::string(config::product_name) +
         ", quick notes in the tray. Without an option it starts, or shows the panel of the copy that runs.\n"
         "\n"
         "  --toggle      show the panel, or hide it when it is in front\n"
         "  --show        show the panel\n"
         "  --hide        hide the panel\n"
         "  --new TEXT    add a card with TEXT to Today; with - the text is read from standard input\n"
         "  --help        print this help and exit\n"
         "  --version     print the version and exit\n"
         "\n"
         "--toggle, --show and --hide start the program when it is not running, so a desktop's own\n"
         "keyboard settings can bind them. --new adds the card through the running program, or\n"
         "straight to the notes folder when none runs.\n";
}

}  // namespace dp
