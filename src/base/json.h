// The one JSON type of the host. ordered_json keeps keys in insertion order,
// which the command answers rely on (a stored card is id, list, content, updated).
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace dp {
using Json = nlohmann::ordered_json;

// Reads one JSON document for the host's own files. Answers nothing for
// invalid JSON, for anything but whitespace after the value, and when the
// top-level object gives a key twice (the plain parser would silently keep
// the last one, so such a file would mean something its writer did not).
std::optional<Json> parse_file_json(std::string_view text);
}
