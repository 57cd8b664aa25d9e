// Where a W3C `code` key sits on the keyboard, in XKB's names for key
// positions ("AB06" for KeyN). A shortcut is recorded by physical key, and
// the position, unlike the symbol, is the same in every layout.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dp::gtk {

// The XKB position name; none for keys without a fixed place (media keys).
std::optional<std::string> xkb_position(std::string_view code);

}  // namespace dp::gtk
