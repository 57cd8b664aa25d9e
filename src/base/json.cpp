#include "base/json.h"

#include <set>
#include <string>

namespace dp {

std::optional<Json> parse_file_json(std::string_view text) {
  std::set<std::string> top_level_keys;
  bool repeated = false;
  // Keys of the top-level object arrive at depth 1.
  auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::key && depth == 1 && !top_level_keys.insert(parsed.get<std::string>()).second)
      repeated = true;
    return true;
  };
  Json value = Json::parse(text, watch, /*allow_exceptions=*/false);
  if (value.is_discarded() || repeated) return std::nullopt;
  return value;
}

}  // namespace dp
