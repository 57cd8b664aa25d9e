// The one JSON type of the host. ordered_json keeps keys in insertion order,
// which the command answers rely on (a stored card is id, list, content, updated).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace dp {
using Json = nlohmann::ordered_json;

// Objects and arrays nested deeper than this make a document unreadable:
// the JSON library copies and compares nested values recursively, so a
// hostile document only a few hundred kilobytes long could exhaust the stack.
inline constexpr int kMaxJsonDepth = 64;

// nlohmann's reader takes a zero byte for the end of the text and ignores
// whatever follows it. JSON text holds none (a string's must be escaped), so
// the readers refuse a text that does: "{...}\0" followed by anything else.
bool holds_zero_byte(std::string_view text);

// Reads one JSON document that came from outside the host (the page, the
// update server). Fails for invalid JSON (a zero byte included) and for
// nesting beyond kMaxJsonDepth.
Result<Json> parse_json(std::string_view text);

// Reads one JSON document for the host's own files. Answers nothing for
// invalid JSON, for anything but whitespace after the value, for nesting
// beyond kMaxJsonDepth, and when the top-level object gives a key twice (the
// plain parser would silently keep the last one, so such a file would mean
// something its writer did not).
std::optional<Json> parse_file_json(std::string_view text);

// Appends the text as a quoted JSON string, escaping only what JSON requires
// (quote, backslash, control characters) in one pass over runs of plain
// bytes. The text must be valid UTF-8; it is written as it is.
void append_json_string(std::string& out, std::string_view utf8);

// Writes a value as compact JSON text. Text that is not UTF-8 is replaced
// rather than thrown over.
std::string dump_json(const Json& value);
}
