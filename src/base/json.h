// The one JSON type of the host. ordered_json keeps keys in insertion order,
// which the command answers rely on (a stored card is id, list, content, updated).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace dp {
using Json = nlohmann::ordered_json;

// Reads one JSON document for the host's own files. Answers nothing for
// invalid JSON, for anything but whitespace after the value, and when the
// top-level object gives a key twice (the plain parser would silently keep
// the last one, so such a file would mean something its writer did not).
std::optional<Json> parse_file_json(std::string_view text);

// Appends the text as a quoted JSON string, escaping only what JSON requires
// (quote, backslash, control characters) in one pass over runs of plain
// bytes. The text must be valid UTF-8; it is written as it is.
void append_json_string(std::string& out, std::string_view utf8);
}
