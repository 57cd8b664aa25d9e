// A call as the page sends it over the bridge, answered by the host's own
// command table over the fake platform, in a HOME of the run's own and with
// no program on PATH (so that opening a link or copying text starts
// nothing). A call that is no JSON, or nests too deeply, is refused as such;
// one without a command name, with an unknown one, or with arguments that
// are no object, is refused with the bridge's text for it; every answer is
// JSON the page reads, and every error is text.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"
#include "lib/bridge.h"
#include "notes/utf8.h"
#include "settings/app.h"
#include "settings/app_state.h"
#include "support/fake_platform.h"
#include "support/rules.h"
#include "support/sandbox.h"

namespace {

using dp::Json;
using dp::fuzz::require;

// The deepest nesting of a valid JSON text, counted on the text itself.
int nesting(std::string_view text) {
  int depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

bool is_command(std::string_view name) {
  for (auto table : {dp::host_commands(), dp::shell_commands()})
    for (const auto& command : table)
      if (command.name == name) return true;
  return false;
}

// What the bridge must refuse the call with, before any command runs; empty
// when the call reaches its command.
std::string refusal(std::string_view call) {
  // Text that is no JSON may also nest too deeply before the fault: either text goes.
  if (dp::holds_zero_byte(call) || !Json::accept(call)) return "call refused: ";
  if (nesting(call) > dp::kMaxJsonDepth)
    return "call refused: JSON nested more than " + std::to_string(dp::kMaxJsonDepth) + " levels deep";
  const Json object = Json::parse(call);
  auto name = object.is_object() ? object.find("command") : object.end();
  if (!object.is_object() || name == object.end() || !name->is_string()) return "a call needs a command name";
  const std::string command = name->get<std::string>();
  if (!is_command(command)) return "unknown command: " + command;
  auto args = object.find("args");
  if (args != object.end() && !args->is_object() && !args->is_null())
    return command + ": arguments must be a JSON object";
  return {};
}

void start() {
  dp::fuzz::sandbox();
  ::setenv("PATH", "/nonexistent/driftpocket-fuzz", 1);
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("DISPLAY");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view call(reinterpret_cast<const char*>(data), size);
  dp::fuzz::sandbox().clear();
  dp::testing::FakePlatform platform;
  dp::App app(platform);
  app.state = std::make_unique<dp::AppState>(dp::settings::Settings{});

  auto answer = dp::answer_call(app, call);
  platform.run_posted();

  const std::string refused = refusal(call);
  if (!refused.empty()) {
    require(!answer && answer.error().starts_with(refused) &&
                (refused.ends_with(": ") || answer.error() == refused),
            "a call is refused before its command runs, saying why");
    return 0;
  }
  if (answer) {
    require(static_cast<bool>(dp::parse_json(*answer)), "every answer is JSON the page reads");
  } else {
    require(!answer.error().empty() && dp::notes::is_utf8(answer.error()), "every error reaches the page as text");
  }
  return 0;
}
