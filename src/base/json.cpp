#include "base/json.h"

#include <array>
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

void append_json_string(std::string& out, std::string_view utf8) {
  static constexpr auto kNeedsEscape = [] {
    std::array<bool, 256> needs{};
    for (int c = 0; c < 0x20; ++c) needs[c] = true;
    needs['"'] = needs['\\'] = true;
    return needs;
  }();
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  const char* run = utf8.data();
  const char* end = run + utf8.size();
  for (const char* at = run; at != end; ++at) {
    auto byte = static_cast<unsigned char>(*at);
    if (!kNeedsEscape[byte]) continue;
    out.append(run, at);
    run = at + 1;
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xf];
    }
  }
  out.append(run, end);
  out += '"';
}

}  // namespace dp
