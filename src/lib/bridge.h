// The command bridge: the page calls the host by command name with a JSON
// object of arguments and gets one JSON value or one error text back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace dp {

struct App;

// Typed access to one call's arguments. Each getter fails with the bridge's
// own text naming the command and the argument.
class Args {
 public:
  Args(std::string_view command, const Json& object) : command_(command), object_(object) {}

  Result<std::string> string(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<double> number(std::string_view key) const;
  // A non-negative integer that fits in 32 bits.
  Result<std::uint32_t> count(std::string_view key) const;
  // The same, or nothing when the argument is not given.
  Result<std::optional<std::uint32_t>> optional_count(std::string_view key) const;
  Result<std::vector<std::string>> strings(std::string_view key) const;

 private:
  Result<const Json*> find(std::string_view key, std::string_view expected) const;
  Failure wrong_type(std::string_view key, std::string_view expected) const;

  std::string_view command_;
  const Json& object_;
};

using CommandBody = Result<Json> (*)(App& app, const Args& args);
// A command whose answer is large enough to be written straight as JSON text.
using TextCommandBody = Result<std::string> (*)(App& app, const Args& args);

// Each command has exactly one of the two bodies.
struct Command {
  std::string_view name;
  CommandBody body = nullptr;
  TextCommandBody text_body = nullptr;
};

// The host commands, in a fixed table that is in place before the page loads.
std::span<const Command> host_commands();
// Services of the shell that the page reaches through the same bridge
// (launch at login); they are not host commands.
std::span<const Command> shell_commands();

// Runs one command and answers its JSON text. An exception that escapes its
// body (which no body should let happen) becomes the command's error text,
// never the end of the process.
Result<std::string> run_command(const Command& command, App& app, const Json& args);

// Looks the name up (exact match) and runs the command.
Result<Json> dispatch(App& app, std::string_view name, const Json& args);
// The same, answering the JSON text that the page receives.
Result<std::string> dispatch_text(App& app, std::string_view name, const Json& args);

// Answers one call as the page sends it: the JSON text of an object with the
// command's name under "command" and its arguments under "args"; answers
// the JSON text the page receives.
Result<std::string> answer_call(App& app, std::string_view call);

}  // namespace dp
