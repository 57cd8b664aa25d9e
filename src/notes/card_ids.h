// Ids for cards the host makes itself: copies of a card that another machine
// or program wrote beside it.
#pragma once

#include <string>
#include <string_view>

namespace dp::notes {

// A new random card id in the page's own form (UUID text, version 4).
std::string fresh_card_id();

// The card id for a name: a name-based UUID (version 5) in a namespace of
// the program's own. Every machine that names a copy alike gives it the same
// id, so that the copies of one file a sync tool carries between them stay
// one card.
std::string named_card_id(std::string_view name);

}  // namespace dp::notes
