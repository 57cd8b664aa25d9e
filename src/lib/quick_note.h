// Cards added from outside the page: `driftpocket --new TEXT`.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "notes/card_store.h"

namespace dp {

struct App;

// The card text for plain text: its first line is the title, the lines after
// it the body. Fails when the text is empty or not UTF-8.
Result<std::string> card_text_from(std::string_view text);

// Adds a card with the text at the top of Today, in the notes folder; `seen`
// remembers the file as written.
Result<notes::StoredCard> add_quick_note(notes::SeenVersions& seen, std::string_view text);

// The same inside the running program: the page is told so that the board
// shows the card at once.
Result<void> add_quick_note(App& app, std::string_view text);

// The same with no program running: the notes folder is locked for the
// write, and left alone when a copy on another session holds it.
Result<void> add_quick_note_alone(std::string_view text);

}  // namespace dp
