// A short stamp of a card text (32-bit FNV-1a of its UTF-8 bytes). The page
// names by it the text it last had of a card when it saves or deletes the
// card, so the host can tell a version the page was given but had not yet
// taken from one its text builds on. web/cards/text-stamp.js computes the same.
#pragma once

#include <cstdint>
#include <string_view>

namespace dp::notes {

std::uint32_t text_stamp(std::string_view bytes);

}  // namespace dp::notes
