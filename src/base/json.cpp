/*
 * Reads JSON through one checked parser and writes it back out. parse_checked runs nlohmann's
 * callback parser after refusing a zero byte, drops containers past kMaxJsonDepth and, for the
 * host's files, marks a repeated top-level key; parse_json and parse_file_json differ only in that
 * flag and in how they report a problem.
 */
#include "base/json.h"

#include <array>
#include <set>
#include <string>

namespace dp {

namespace {

enum class Problem { none, invalid, too_deep, repeated_key };

struct Parsed {
  Json value;
  Problem problem = Problem::none;
};

// The parser builds no value below a container it is told to drop, so a
// document nested too deeply costs no more than reading it.
Parsed parse_checked(std::string_view text, bool refuse_repeated_keys) {
  if (holds_zero_byte(text)) return {Json(), Problem::invalid};
  Problem problem = Problem::none;
  std::set<std::string> top_level_keys;
  auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
    // A container opening at depth d is the (d + 1)th level.
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= kMaxJsonDepth) {
      // With kMaxJsonDepth 64, a container opening at depth 63 is level 64 and is kept; one
      // opening at depth 64 is level 65 and is dropped.
      problem = Problem::too_deep;
      return false;
    }
    // Keys of the top-level object arrive at depth 1.
    if (refuse_repeated_keys && event == Json::parse_event_t::key && depth == 1 &&
        !top_level_keys.insert(parsed.get<std::string>()).second)
      problem = Problem::repeated_key;
    // A repeated key does not stop the parse; it only marks the problem, and the finished value is
    // replaced with null below.
    return true;
  };
  Json value = Json::parse(text, watch, /*allow_exceptions=*/false);
  // Text that is invalid, trailing non-whitespace included, leaves a discarded value.
  if (problem == Problem::none && value.is_discarded()) problem = Problem::invalid;
  return {problem == Problem::none ? std::move(value) : Json(), problem};
}

}  // namespace

bool holds_zero_byte(std::string_view text) { return text.find('\0') != std::string_view::npos; }

Result<Json> parse_json(std::string_view text) {
  auto parsed = parse_checked(text, false);
  switch (parsed.problem) {
    case Problem::none:
      return std::move(parsed.value);
    case Problem::too_deep:
      return fail("JSON nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
    default:
      return fail("invalid JSON");
  }
}

std::optional<Json> parse_file_json(std::string_view text) {
  auto parsed = parse_checked(text, true);
  if (parsed.problem != Problem::none) return std::nullopt;
  return std::move(parsed.value);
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
  // run marks the first byte not yet copied, and each escaped byte flushes the run before it: for
  // a"b the loop appends a and \", and the last append adds b.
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

// Indent -1 writes compactly, and ensure_ascii false keeps non-ASCII bytes as UTF-8.
std::string dump_json(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace dp
