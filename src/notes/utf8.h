// Strict UTF-8: what a card file must hold to count as text.
#pragma once

#include <string_view>

namespace dp::notes {

// True when the bytes are well-formed UTF-8: no overlong forms, no surrogate
// code points, nothing above U+10FFFF, no cut-off sequence.
bool is_utf8(std::string_view bytes);

}  // namespace dp::notes
