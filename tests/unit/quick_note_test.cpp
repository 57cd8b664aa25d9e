/*
 * Checks how free text becomes a card and how a quick note is added. card_text_from turns text
 * into a card's Markdown or refuses it with a message. add_quick_note writes the card at the top
 * of the today list and tells the running page with a "note-added" event. add_quick_note_alone
 * makes the same write while holding the notes folder lock, and refuses when another holder has
 * it.
 */
#include "lib/quick_note.h"

#include <gtest/gtest.h>

#include "lib/folder_lock.h"
#include "support/data_folder.h"
#include "support/fake_app.h"

namespace dp {
namespace {

struct TextCase {
  std::string name;
  std::string text;
  std::optional<std::string> card;  // none: refused
  std::string error = {};
};

class CardText : public ::testing::TestWithParam<TextCase> {};

TEST_P(CardText, FirstLineIsTheTitleAndTheRestTheBody) {
  const auto& c = GetParam();
  // The first non-blank line, trimmed, becomes a "# " heading. The body follows after one blank
  // line, with blank lines around it dropped, indentation kept and trailing spaces cut. Both \r\n
  // and \r endings become \n.
  auto card = card_text_from(c.text);
  if (c.card) {
    ASSERT_TRUE(card) << card.error();
    EXPECT_EQ(*card, *c.card);
  } else {
    ASSERT_FALSE(card);
    EXPECT_EQ(card.error(), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CardText,
    ::testing::Values(
        TextCase{"one_line", "Buy milk", "# Buy milk"},
        TextCase{"trailing_newline_from_stdin", "Buy milk\n", "# Buy milk"},
        TextCase{"title_and_body", "Trip\n- [ ] tickets\n- [ ] bag\n", "# Trip\n\n- [ ] tickets\n- [ ] bag"},
        TextCase{"blank_lines_before_and_after", "\n\n  Trip  \n\n\n  indented body  \n\n", "# Trip\n\n  indented body"},
        TextCase{"carriage_returns", "Trip\r\nline\rmore\r\n", "# Trip\n\nline\nmore"},
        TextCase{"unicode", "Grüße 📌", "# Grüße 📌"},
        TextCase{"empty", "", std::nullopt, "the card's text is empty"},
        TextCase{"only_space", " \n\t\n", std::nullopt, "the card's text is empty"},
        TextCase{"not_utf8", "caf\xe9", std::nullopt, "the card's text is not UTF-8"}),
    [](const auto& info) { return info.param.name; });

class QuickNote : public testing::DataFolderTest, public testing::FakeApp {};

TEST_F(QuickNote, GoesToTheTopOfTodayAndTheRunningPageIsTold) {
  put("notes/today/older.md", "# Older");
  put("order.json", R"({"today":["older"],"someday":[]})");
  ASSERT_TRUE(add_quick_note(app, "Buy milk"));

  ASSERT_EQ(platform.event_names(), std::vector<std::string>{"note-added"});
  const Json& card = platform.events[0].payload;
  std::string id = card["id"];
  EXPECT_TRUE(notes::check_card_id(id));
  // 36 characters is the text length of a UUID.
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(card["list"], "today");
  EXPECT_EQ(card["content"], "# Buy milk");
  EXPECT_GT(card["updated"].get<std::uint64_t>(), 0u);
  EXPECT_EQ(read("notes/today/" + id + ".md"), "# Buy milk");
  // The new id is put before the existing "older", and the someday list is left as it was.
  EXPECT_EQ(read("order.json"), R"({"today":[")" + id + R"(","older"],"someday":[]})");
}

TEST_F(QuickNote, TwoCardsGetTwoIds) {
  notes::SeenVersions seen;
  auto first = add_quick_note(seen, "one");
  auto second = add_quick_note(seen, "two");
  ASSERT_TRUE(first && second);
  // Two adds in a row must not share an id.
  EXPECT_NE(first->id, second->id);
}

TEST_F(QuickNote, ARefusedTextWritesNothingAndTellsNoPage) {
  // Blank text is refused before any list folder is made.
  EXPECT_FALSE(add_quick_note(app, "  "));
  EXPECT_TRUE(platform.events.empty());
  EXPECT_FALSE(has("notes/today"));
}

TEST_F(QuickNote, WithoutTheProgramTheFolderIsLockedForTheWrite) {
  ASSERT_TRUE(add_quick_note_alone("alone"));
  notes::SeenVersions seen;
  auto listed = notes::list_notes(seen);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().content, "# alone");
  // The write let the lock go again.
  auto lock = lock_notes_folder();
  ASSERT_TRUE(lock);
  EXPECT_TRUE(*lock);
}

TEST_F(QuickNote, WithoutTheProgramButTheFolderHeldByAnotherCopyNothingIsWritten) {
  auto held = lock_notes_folder();
  ASSERT_TRUE(held && *held);
  auto before = snapshot();
  // With the lock already held here, the write stops with the already-running message and leaves
  // the folder's snapshot unchanged.
  auto added = add_quick_note_alone("lost?");
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error(), already_running_text());
  EXPECT_TRUE(added.error().starts_with("Driftpocket is already running for this folder: "));
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace dp
