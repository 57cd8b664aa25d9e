/*
 * Turns plain text into a card's Markdown text and stores it as a new card in the today list.
 * card_text_from checks that the text is UTF-8, turns every line end into a line feed, trims it,
 * and makes the first line a "# " title with the rest as the body. add_quick_note gives the card a
 * random id and saves it with notes::save_note, which records the written version in `seen`. The
 * App overload does this inside app.state->seen_cards.with and then emits "note-added" to the
 * page. add_quick_note_alone first takes the notes folder lock, then works with a SeenVersions of
 * its own.
 */
#include "lib/quick_note.h"

#include <random>

#include "lib/folder_lock.h"
#include "notes/utf8.h"
#include "platform/platform.h"
#include "settings/app.h"

namespace dp {

namespace {

// The whitespace characters of the C locale; both trims use this set.
constexpr std::string_view kSpace = " \t\n\r\f\v";

// An all-whitespace text gives an empty view, not npos arithmetic; "ab \n" gives "ab".
std::string_view trim_end(std::string_view text) {
  auto end = text.find_last_not_of(kSpace);
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view trim(std::string_view text) {
  text = trim_end(text);
  auto start = text.find_first_not_of(kSpace);
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// Line feeds only, as the page writes them.
std::string with_line_feeds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else {
      out += '\n';
      // A "\r\n" pair becomes one line feed and a lone "\r" becomes one too, so "a\r\nb\rc" gives
      // "a\nb\nc".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return out;
}

// A random UUID text, the form the page gives its own new cards.
std::string new_card_id() {
  std::random_device source;
  std::uniform_int_distribution<int> nibble(0, 15);
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string id;
  // A dash goes before digits 8, 12, 16 and 20, which gives the 8-4-4-4-12 grouping of 36
  // characters.
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
    int value = nibble(source);
    if (i == 12) value = 4;                   // version 4: random
    if (i == 16) value = 8 | (value & 3);     // the variant of RFC 4122
    id += kDigits[value];
  }
  return id;
}

}  // namespace

// With "  Buy milk \r\n\r\n   2 litres  " the card is "# Buy milk\n\n   2 litres". The leading
// blank line goes, the body's indentation stays, and trailing spaces are cut.
Result<std::string> card_text_from(std::string_view text) {
  if (!notes::is_utf8(text)) return fail("the card's text is not UTF-8");
  std::string lines = with_line_feeds(text);
  std::string_view rest = trim(lines);
  // Checked after trimming, so a text of only spaces and line ends fails too.
  if (rest.empty()) return fail("the card's text is empty");
  auto end_of_title = rest.find('\n');
  // The title cannot be empty here, because the trimmed rest starts with a non-space character.
  std::string card = "# " + std::string(trim(rest.substr(0, end_of_title)));
  if (end_of_title != std::string_view::npos) {
    std::string_view body = rest.substr(end_of_title + 1);
    // Blank lines between the title and the body become the format's one;
    // the body's first line keeps its indentation.
    auto line_start = body.rfind('\n', body.find_first_not_of(kSpace));
    // The body is cut back to the start of the line that holds its first visible character. If
    // there is no line feed before that character, the body stays as it is.
    if (line_start != std::string_view::npos) body.remove_prefix(line_start + 1);
    card += "\n\n" + std::string(trim_end(body));
  }
  return card;
}

Result<notes::StoredCard> add_quick_note(notes::SeenVersions& seen, std::string_view text) {
  auto content = card_text_from(text);
  if (!content) return content.failure();
  notes::StoredCard card{new_card_id(), "today", std::move(*content), 0};
  auto saved = notes::save_note(seen, card.id, card.list, card.content);
  if (!saved) return saved.failure();
  // The updated time is set only after a successful save, so it is the file's own modification
  // time.
  card.updated = saved->updated;
  return card;
}

Result<void> add_quick_note(App& app, std::string_view text) {
  auto card = app.state->seen_cards.with([text](notes::SeenVersions& seen) { return add_quick_note(seen, text); });
  if (!card) return card.failure();
  // The card's content is moved into the message because the card is not used afterwards.
  app.platform.emit("note-added", Json{{"id", card->id},
                                       {"list", card->list},
                                       {"content", std::move(card->content)},
                                       {"updated", card->updated}});
  return {};
}

Result<void> add_quick_note_alone(std::string_view text) {
  auto lock = lock_notes_folder();
  if (!lock) return lock.failure();
  // A lock that is held elsewhere fails with the already-running text, and no card is written.
  if (!*lock) return fail(already_running_text());
  notes::SeenVersions seen;
  auto card = add_quick_note(seen, text);
  if (!card) return card.failure();
  return {};
}

}  // namespace dp
