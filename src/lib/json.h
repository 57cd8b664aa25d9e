// The one JSON type of the host. ordered_json keeps keys in insertion order,
// which the command answers rely on (a stored card is id, list, content, updated).
#pragma once

#include <nlohmann/json.hpp>

namespace dp {
using Json = nlohmann::ordered_json;
}
