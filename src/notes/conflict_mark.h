// The mark a card carries when it is another version of a card, kept beside
// it after a sync tool or another program wrote both: two front matter lines
// that the page shows under the card's head until the user edits the card
// or dismisses the note, on every machine the folder syncs to.
//
//   conflict-of: <id of the card it is another version of>
//   conflict-at: <when that version was written, UTC, as 2024-12-17T13:06:05Z>
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dp::notes {

struct ConflictMark {
  std::string of;
  std::uint64_t at_ms = 0;
};

// The card text with the mark's lines first in its front matter (after a
// fence that is the block's first line), replacing lines of the same keys
// there, or in a front matter block of its own put before the text when it
// has none. Everything else stays byte for byte, line breaks included, and
// reads as it did: what was front matter stays front matter.
std::string with_conflict_mark(std::string_view text, const ConflictMark& mark);

// The id a card text's mark names as the card it is another version of, and
// the text without the mark's lines (and without its front matter block when
// nothing else was in it); nothing for a text without a mark.
struct MarkedVersion {
  std::string_view of;
  std::string unmarked;
};
std::optional<MarkedVersion> read_conflict_mark(std::string_view text);

}  // namespace dp::notes
