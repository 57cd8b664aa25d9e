/*
 * Tests the card store on a real data folder. It covers the id and list checks, list_notes with
 * its order file, the handling of loose files, duplicates and unreadable files, and save_note,
 * delete_note, move_note and set_order. It also covers the file helpers read_file and modified_ms.
 * Tests lay out files with DataFolderTest's put, call the store with one SeenVersions that
 * list_notes fills and the later commands consult, and check the disk through read, has or
 * snapshot. Failure cases expect the exact error text, often the system's own, and an unchanged
 * snapshot.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "notes/card_store.h"
#include "notes/conflict_mark.h"
#include "notes/files.h"
#include "notes/order_file.h"
#include "notes/text_stamp.h"
#include "support/data_folder.h"

namespace dp::notes {
namespace {

namespace fs = std::filesystem;

// Ids at the 64-byte limit and one byte past it.
const std::string k64(64, 'a');
const std::string k65(65, 'a');

// ---- id and list checks ----

struct IdCase {
  std::string name;
  std::string id;
  bool valid;
};

// Prints only the case name, since ids may hold NUL or non-ASCII bytes.
void PrintTo(const IdCase& c, std::ostream* out) { *out << c.name; }

class IdCheck : public ::testing::TestWithParam<IdCase> {};

TEST_P(IdCheck, AcceptsOnlyAsciiLettersDigitsAndDashesUpTo64Bytes) {
  // A refused id is quoted back exactly as given, bad bytes and all.
  auto checked = check_card_id(GetParam().id);
  EXPECT_EQ(bool(checked), GetParam().valid);
  if (!checked) {
    EXPECT_EQ(checked.error(), "invalid note id: " + GetParam().id);
  }
}

// Valid ids are 1 to 64 bytes of ASCII letters, digits and dashes, so a lone dash passes while a
// dot, an underscore, a space, a backslash or a UTF-8 letter fails. The last lambda names each
// generated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Table, IdCheck,
    ::testing::Values(IdCase{"uuid", "3f2b8c1e-9a4d-4e6f-8b7a-1c2d3e4f5a6b", true}, IdCase{"one_byte", "Z", true},
                      IdCase{"dash_only", "-", true}, IdCase{"sixty_four_bytes", k64, true},
                      IdCase{"sixty_five_bytes", k65, false}, IdCase{"empty", "", false},
                      IdCase{"slash", "a/b", false}, IdCase{"dot_dot", "..", false},
                      IdCase{"dot", "a.b", false}, IdCase{"space", "a b", false},
                      IdCase{"underscore", "a_b", false}, IdCase{"nul", std::string("a\0b", 3), false},
                      IdCase{"non_ascii_letter", "caf\xc3\xa9", false}, IdCase{"backslash", "a\\b", false}),
    [](const auto& info) { return info.param.name; });

TEST(ListCheck, AcceptsExactlyTodayAndSomeday) {
  EXPECT_TRUE(check_list("today"));
  EXPECT_TRUE(check_list("someday"));
  // A capital letter, a trailing space, a path form or the name trash is each refused with the
  // name quoted.
  for (std::string list : {"Today", "trash", "", "notes", "today ", "../today"}) {
    auto checked = check_list(list);
    ASSERT_FALSE(checked) << list;
    EXPECT_EQ(checked.error(), "unknown list: " + list);
  }
}

// ---- commands on a data folder ----

class CardStore : public testing::DataFolderTest {
 protected:
  // One per test, so a save or delete sees what the last listed() call recorded.
  SeenVersions seen;

  // A failed listing is recorded as a test failure and gives an empty vector, so the test can go
  // on.
  std::vector<StoredCard> listed() {
    auto cards = list_notes(seen);
    EXPECT_TRUE(cards) << (cards ? "" : cards.error());
    return cards ? *cards : std::vector<StoredCard>{};
  }
  std::vector<std::string> listed_ids() {
    std::vector<std::string> ids;
    // Each card is written as list/id, for example "today/a".
    for (const auto& card : listed()) ids.push_back(card.list + "/" + card.id);
    return ids;
  }
};

// Listing makes both list folders when they are missing but writes no order file.
TEST_F(CardStore, EmptyDataFolderListsNothingAndMakesTheFolders) {
  EXPECT_TRUE(listed().empty());
  EXPECT_TRUE(fs::is_directory(data() / "notes" / "today"));
  EXPECT_TRUE(fs::is_directory(data() / "notes" / "someday"));
  EXPECT_FALSE(has("order.json"));
}

// put sets each file's modification time in milliseconds, and that time comes back as updated.
// to_json_text of an empty list is "[]".
TEST_F(CardStore, ListsEveryCardWithItsTextAndTime) {
  put("notes/today/a.md", "# A\n", 1'700'000'000'123);
  put("notes/someday/b.md", "", 1'600'000'000'999);
  auto cards = listed();
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0], (StoredCard{"a", "today", "# A\n", 1'700'000'000'123}));
  EXPECT_EQ(cards[1], (StoredCard{"b", "someday", "", 1'600'000'000'999}));
  EXPECT_EQ(to_json_text(cards),
            R"([{"id":"a","list":"today","content":"# A\n","updated":1700000000123},)"
            R"({"id":"b","list":"someday","content":"","updated":1600000000999}])");
  EXPECT_EQ(to_json_text({}), "[]");
}

TEST_F(CardStore, FilesThatAreNotCardsAreSkippedAndLeftAlone) {
  put("notes/today/good.md", "ok", 1000);
  const char* others[] = {"notes/today/a b.md", "notes/today/upper.MD", "notes/today/.md",
                          "notes/today/a.b.md", "notes/today/note.txt", "notes/someday/caf\xc3\xa9.md",
                          "notes/someday/bad-utf8.md", "notes/someday/README"};
  // bad-utf8.md gets bytes that are not valid UTF-8; every other name gets the plain text "x".
  for (const char* name : others) put(name, std::string(name).ends_with("bad-utf8.md") ? "\xc3\x28" : "x");
  fs::create_directories(data() / "notes/today/folder.md");
  ASSERT_EQ(mkfifo((data() / "notes/today/pipe.md").c_str(), 0600), 0);

  // Only good.md is a card. The listing skips names that are not an id with a lowercase .md, a
  // folder or fifo named .md, and a file that is not valid UTF-8, and it deletes none of them.
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"today/good"}));
  for (const char* name : others) EXPECT_TRUE(has(name)) << name;
  EXPECT_TRUE(has("notes/today/folder.md"));
  EXPECT_TRUE(has("notes/today/pipe.md"));
}

TEST_F(CardStore, LooseCardsMoveIntoTodayUnderTheirOwnName) {
  put("notes/loose.md", "loose", 5000);
  put("notes/not an id.md", "odd", 5000);
  put("notes/keep.txt", "text");
  // today already holds a file of this name: neither may be lost, so the loose one stays put.
  put("notes/taken.md", "loose copy");
  put("notes/today/taken.md", "today copy", 1000);

  // Loose .md files in notes move into today under their own name, but only a valid id is then
  // listed, so "not an id.md" moves without being shown. Files other than .md stay where they are.
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"today/loose", "today/taken"}));
  EXPECT_EQ(read("notes/today/loose.md"), "loose");
  EXPECT_EQ(read("notes/today/not an id.md"), "odd");
  EXPECT_FALSE(has("notes/loose.md"));
  EXPECT_TRUE(has("notes/keep.txt"));
  EXPECT_EQ(read("notes/taken.md"), "loose copy");
  EXPECT_EQ(read("notes/today/taken.md"), "today copy");
}

TEST_F(CardStore, InvalidUtf8CardIsSkippedButDeletedById) {
  put("notes/someday/x.md", "\xed\xa0\x80 surrogate");
  put("order.json", R"({"today":[],"someday":["x"]})");
  EXPECT_TRUE(listed().empty());
  // Though never listed, the invalid card is found by id: delete moves its bytes to the trash and
  // takes it out of the order.
  ASSERT_TRUE(delete_note(seen, "x"));
  EXPECT_FALSE(has("notes/someday/x.md"));
  EXPECT_EQ(read("trash/x.md"), "\xed\xa0\x80 surrogate");
  EXPECT_EQ(read("order.json"), R"({"today":[],"someday":[]})");
}

TEST_F(CardStore, DisplayOrderFollowsTheOrderFileWithNewCardsOnTop) {
  put("notes/today/a.md", "a", 1000);
  put("notes/today/b.md", "b", 2000);
  put("notes/today/c.md", "c", 500);  // made by another program, not in the order
  put("notes/today/d.md", "d", 3000);
  put("notes/someday/e.md", "e", 10);
  put("notes/someday/f.md", "f", 20);
  put("order.json", R"({"today":["b","ghost","a"],"someday":["e","f"]})");
  // Cards missing from the order come first, newest first (d at 3000, then c at 500), then b and a
  // in the order file's order. The unknown id ghost is skipped.
  EXPECT_EQ(listed_ids(),
            (std::vector<std::string>{"today/d", "today/c", "today/b", "today/a", "someday/e", "someday/f"}));
  // list_notes never writes the order file.
  EXPECT_EQ(read("order.json"), R"({"today":["b","ghost","a"],"someday":["e","f"]})");
}

// Each list is sorted by modification time, largest first, and today comes before someday.
TEST_F(CardStore, WithoutAnOrderFileEachListIsNewestFirst) {
  put("notes/today/old.md", "", 1000);
  put("notes/today/new.md", "", 9000);
  put("notes/someday/mid.md", "", 5000);
  put("notes/someday/newer.md", "", 6000);
  EXPECT_EQ(listed_ids(),
            (std::vector<std::string>{"today/new", "today/old", "someday/newer", "someday/mid"}));
}

// ---- folders that cannot be read ----

// Something other than a folder where a folder of the store belongs: the
// listing fails with the system's reason. (Run as root, as the tests are, a
// folder's mode cannot stand in: root reads it all the same.)
TEST_F(CardStore, AFileWhereAFolderBelongsFailsTheListingWithTheReason) {
  // Each round rebuilds the notes tree, then puts a plain file where one folder belongs. The error
  // is strerror's text for ENOTDIR.
  for (const std::string folder : {"notes", "notes/today", "notes/someday"}) {
    fs::remove_all(data() / "notes");
    put("notes/today/a.md", "# A");
    fs::remove_all(data() / folder);
    put(folder, "not a folder");
    auto cards = list_notes(seen);
    ASSERT_FALSE(cards) << folder;
    EXPECT_EQ(cards.error(), "Not a directory") << folder;
  }
}

// A list folder that is missing and cannot be made (the notes folder is
// read-only, say) holds no cards; the other list still shows.
TEST_F(CardStore, AListFolderThatCannotBeMadeHoldsNoCards) {
  put("notes/today/a.md", "# A");
  // A name that leads nowhere a folder can be made, even by root.
  fs::create_symlink("/proc/self/no-such-folder/someday", data() / "notes/someday");
  // The someday folder cannot be made, yet the listing succeeds with the today card alone.
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"today/a"}));
}

// ---- the duplicate rule ----

// Where a sync tool brought a card into both lists (a move on one machine,
// an edit on another).
struct DuplicateCase {
  std::string name;
  std::string today_text;
  // Text and modification time in milliseconds of the copy in each list.
  std::int64_t today_ms;
  std::string someday_text;
  std::int64_t someday_ms;
  std::string kept_list;  // where the card keeps its id
};

void PrintTo(const DuplicateCase& c, std::ostream* out) { *out << c.name; }

class Duplicates : public CardStore, public ::testing::WithParamInterface<DuplicateCase> {};

// The copy with the larger time keeps the id, and today keeps it on a tie. With equal text both
// files stay. With different text the older file is removed and its text comes back under a new id
// with a conflict mark, in the older copy's own list and with its time.
TEST_P(Duplicates, NewerKeepsTheIdAndOlderDifferentWordsStayAsAMarkedCard) {
  const auto& c = GetParam();
  put("notes/today/dup.md", c.today_text, c.today_ms);
  put("notes/someday/dup.md", c.someday_text, c.someday_ms);
  put("notes/today/solo.md", "solo", 1);

  // The losing list, its text and its time are derived from kept_list, so one body checks every
  // row.
  const bool same = c.today_text == c.someday_text;
  const std::string loser = c.kept_list == "today" ? "someday" : "today";
  const std::string& loser_text = loser == "today" ? c.today_text : c.someday_text;
  const std::int64_t loser_ms = loser == "today" ? c.today_ms : c.someday_ms;
  auto cards = listed();
  // The listing holds dup and solo, plus the marked copy only when the texts differ.
  ASSERT_EQ(cards.size(), same ? 2u : 3u);
  auto dup = std::find_if(cards.begin(), cards.end(), [](const auto& card) { return card.id == "dup"; });
  ASSERT_NE(dup, cards.end());
  EXPECT_EQ(dup->list, c.kept_list);
  EXPECT_EQ(dup->content, c.kept_list == "today" ? c.today_text : c.someday_text);
  EXPECT_TRUE(has("notes/" + c.kept_list + "/dup.md"));
  // The duplicate rule moves nothing to the trash.
  EXPECT_FALSE(has("trash"));

  if (same) {
    // A sync tool carrying a move: either file may be the one its deletion
    // is on the way for, so both stay.
    EXPECT_EQ(read("notes/" + loser + "/dup.md"), loser_text);
  } else {
    EXPECT_FALSE(has("notes/" + loser + "/dup.md"));
    // The copy's new id is not fixed, so it is found as the one card that is neither dup nor solo.
    auto copy = std::find_if(cards.begin(), cards.end(), [](const auto& card) { return card.id != "dup" && card.id != "solo"; });
    ASSERT_NE(copy, cards.end());
    EXPECT_EQ(copy->list, loser);
    // The mark carries the original id and the older copy's time, for example {"dup", 1000} for
    // other_text_today_newer.
    EXPECT_EQ(copy->content, with_conflict_mark(loser_text, {"dup", static_cast<std::uint64_t>(loser_ms)}));
    EXPECT_EQ(copy->updated, static_cast<std::uint64_t>(loser_ms));
    EXPECT_EQ(read("notes/" + loser + "/" + copy->id + ".md"), copy->content);
    // The copy comes first in its list, as a card new to the order.
    auto first_of_list = std::find_if(cards.begin(), cards.end(), [&](const auto& card) { return card.list == loser; });
    EXPECT_EQ(first_of_list, copy);
  }
  // Listed again, the disk holds each id once and nothing changes.
  auto again = listed();
  // Sorted by id because only the set of cards is compared. The second listing must find the same
  // cards, so settling happens once and is not repeated.
  std::sort(cards.begin(), cards.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  std::sort(again.begin(), again.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  EXPECT_EQ(again, cards);
}

// The rows cover each winner, ties, and a 1 ms difference: 1501 beats 1500, so someday keeps the
// id.
INSTANTIATE_TEST_SUITE_P(
    Table, Duplicates,
    ::testing::Values(DuplicateCase{"same_text_today_newer", "text", 2000, "text", 1000, "today"},
                      DuplicateCase{"same_text_someday_newer", "text", 1000, "text", 2000, "someday"},
                      DuplicateCase{"same_text_equal_times_keep_today", "text", 1500, "text", 1500, "today"},
                      DuplicateCase{"other_text_today_newer", "# A\n\nmoved", 2000, "# A\n\nedited", 1000, "today"},
                      DuplicateCase{"other_text_someday_newer", "# A\n\nmoved", 1000, "# A\n\nedited", 2000, "someday"},
                      DuplicateCase{"other_text_equal_times_keep_today", "# A\n\nmoved", 1500, "# A\n\nedited", 1500, "today"},
                      DuplicateCase{"other_text_newer_by_one_millisecond", "# A", 1500, "# B", 1501, "someday"}),
    [](const auto& info) { return info.param.name; });

// Two machines that find the same race settle it alike, so the sync tool
// carries no new difference between them.
TEST_F(CardStore, DuplicatesAreSettledAlikeOnEveryMachine) {
  // Each call rebuilds the same race from nothing and settles it by listing.
  auto settle = [&] {
    fs::remove_all(data() / "notes");
    put("notes/today/dup.md", "# A\n\nmoved", 2000);
    put("notes/someday/dup.md", "---\ncolor: mint\n---\n# A\n\nedited", 1000);
    listed();
    return snapshot();
  };
  auto first = settle();
  // Two runs give identical snapshots, so the copy's name and marked text come out the same each
  // time.
  EXPECT_EQ(settle(), first);
  // The two .md files are the winner and the marked copy.
  EXPECT_EQ(std::count_if(first.begin(), first.end(), [](const auto& entry) { return entry.first.ends_with(".md"); }), 2);
}

// Deleting a card that a sync tool left in both lists takes both files; the
// second goes to a free trash name without replacing earlier ones.
TEST_F(CardStore, DeletingACardInBothListsTrashesBoth) {
  // trash/dup.md and trash/dup.1.md are taken before the delete.
  put("trash/dup.md", "deleted earlier");
  put("trash/dup.1.md", "older duplicate");
  put("notes/today/dup.md", "same", 2000);
  put("notes/someday/dup.md", "same", 1000);
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"today/dup"}));
  // delete_note gets the text stamp of what the page had. kept comes back empty, so no copy was
  // left in place.
  auto deleted = delete_note(seen, "dup", text_stamp("same"));
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_TRUE(deleted->kept.empty());
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(read("trash/dup.md"), "same");
  EXPECT_EQ(read("trash/dup.1.md"), "older duplicate");
  // The first copy replaces trash/dup.md, as any delete does, and the older dup.1.md is left as it
  // was, so the second copy lands in dup.2.md.
  EXPECT_EQ(read("trash/dup.2.md"), "same");
}

// The newer copy (9000) cannot be read, so the readable someday copy keeps the id. The today file
// stays under another name with its bytes untouched and is not trashed.
TEST_F(CardStore, UnreadableCopyOfAListedCardStaysUnderAnotherId) {
  put("notes/today/dup.md", "\xff", 9000);
  put("notes/someday/dup.md", "readable", 1000);
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"someday/dup"}));
  EXPECT_FALSE(has("trash"));
  std::vector<std::string> today;
  for (const auto& entry : fs::directory_iterator(data() / "notes/today")) today.push_back(entry.path().filename());
  ASSERT_EQ(today.size(), 1u);
  EXPECT_NE(today[0], "dup.md");
  EXPECT_EQ(read("notes/today/" + today[0]), "\xff");
}

// ---- save_note and the order file ----

TEST_F(CardStore, SaveWritesTheTextExactlyAndAnswersItsTime) {
  std::string text = "---\nkind: tasks\n---\n# T\n\n- [ ] one\n\0 and more";
  auto saved = save_note(seen, "n1", "someday", text);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(read("notes/someday/n1.md"), text);
  // The answered time is the saved file's time as modified_ms reads it.
  EXPECT_EQ(saved->updated, modified_ms(data() / "notes/someday/n1.md"));
  EXPECT_GT(saved->updated, 0u);
  EXPECT_FALSE(saved->kept_other_version);
  // No n1.tmp is left beside the card after the save.
  EXPECT_FALSE(has("notes/someday/n1.tmp"));
}

TEST_F(CardStore, HugeContentIsSavedWhole) {
  std::string text(16 << 20, 'x');
  // 16 << 20 is 16777216 bytes. The different last byte makes a cut-off read or write show.
  text.back() = '!';
  ASSERT_TRUE(save_note(seen, "big", "today", text));
  EXPECT_EQ(read("notes/today/big.md"), text);
  auto cards = listed();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].content.size(), text.size());
}

// One save_note case: the order file and card file before the save, the list saved to, and the
// order file expected after.
struct SaveCase {
  std::string name;
  std::string order_before;  // "" for no file
  std::string file_before;   // "today", "someday" or "" for none
  std::string list;
  std::string order_after;   // "" when the file must stay untouched
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class SaveOrderWrites : public CardStore, public ::testing::WithParamInterface<SaveCase> {};

// The order file is written only when the save changed it. An untouched file
// keeps its original, non-compact spelling.
TEST_P(SaveOrderWrites, WritesTheOrderOnlyWhenItChanged) {
  const auto& c = GetParam();
  if (!c.order_before.empty()) put("order.json", c.order_before);
  if (!c.file_before.empty()) put("notes/" + c.file_before + "/n.md", "before");
  listed();  // as the page does before it saves: the file is one it has seen
  // After the save the card exists only in the list it was saved to.
  ASSERT_TRUE(save_note(seen, "n", c.list, "after"));

  EXPECT_EQ(read("notes/" + c.list + "/n.md"), "after");
  std::string other = c.list == "today" ? "someday" : "today";
  EXPECT_FALSE(has("notes/" + other + "/n.md"));
  if (c.order_after.empty()) {
    if (c.order_before.empty())
      EXPECT_FALSE(has("order.json"));
    else
      EXPECT_EQ(read("order.json"), c.order_before);
  } else {
    EXPECT_EQ(read("order.json"), c.order_after);
  }
}

// In from_someday_to_today, n leaves someday's order and goes on top of today's, giving ["n","a"]
// and ["b"]. Changed orders are written compact. Unreadable order text is replaced by a new order
// holding only n.
INSTANTIATE_TEST_SUITE_P(
    Table, SaveOrderWrites,
    ::testing::Values(
        SaveCase{"new_card_goes_on_top", "", "", "today", R"({"today":["n"],"someday":[]})"},
        SaveCase{"new_card_above_others", R"({ "today": ["a"], "someday": ["b"] })", "", "today",
                 R"({"today":["n","a"],"someday":["b"]})"},
        SaveCase{"saved_again_keeps_its_place", R"({ "today": ["a", "n"], "someday": [] })", "today", "today", ""},
        SaveCase{"from_someday_to_today", R"({ "today": ["a"], "someday": ["n", "b"] })", "someday", "today",
                 R"({"today":["n","a"],"someday":["b"]})"},
        // An autosave of a card in its place never reads the order, so a
        // stale entry in the other list stays (nothing shows it).
        SaveCase{"in_both_orders_saved_in_place", R"({ "today": ["a", "n"], "someday": ["n"] })", "today", "today",
                 ""},
        SaveCase{"in_both_orders_moved", R"({ "today": ["a", "n"], "someday": ["n"] })", "someday", "today",
                 R"({"today":["a","n"],"someday":[]})"},
        SaveCase{"file_elsewhere_but_order_already_right", R"({ "today": ["n"], "someday": [] })", "someday",
                 "today", ""},
        SaveCase{"damaged_order_is_rebuilt", "{broken", "", "someday", R"({"today":[],"someday":["n"]})"}),
    [](const auto& info) { return info.param.name; });

// ---- delete_note and move_note ----

TEST_F(CardStore, DeleteMovesTheFileToTheTrashAndAlwaysWritesTheOrder) {
  // The delete replaces the older trash/n.md, takes n out of both lists, and writes the order
  // compact.
  put("notes/someday/n.md", "text");
  put("trash/n.md", "an older deletion");
  put("order.json", R"({"today":["n","a"],"someday":["n"]})");
  ASSERT_TRUE(delete_note(seen, "n"));
  EXPECT_FALSE(has("notes/someday/n.md"));
  EXPECT_EQ(read("trash/n.md"), "text");
  EXPECT_EQ(read("order.json"), R"({"today":["a"],"someday":[]})");

  // Again: no file anywhere, the order is still written.
  put("order.json", R"({ "today": ["a"] })");
  // With no card file left, the delete still rewrites the order, adding the missing someday list.
  ASSERT_TRUE(delete_note(seen, "n"));
  EXPECT_EQ(read("order.json"), R"({"today":["a"],"someday":[]})");
  EXPECT_EQ(read("trash/n.md"), "text");
}

// What the page deletes is the card it had: another program's version
// written since the listing stays as the card, at the top of its list.
TEST_F(CardStore, DeleteKeepsAVersionWrittenSinceThePageHadTheCard) {
  put("notes/today/n.md", "#", 1000);
  put("order.json", R"({"today":["a","n"],"someday":[]})");
  listed();
  put("notes/today/n.md", "#\n\ntheirs", 2000);
  auto deleted = delete_note(seen, "n");
  ASSERT_TRUE(deleted) << deleted.error();
  // kept gives the list and id of each version left in place because it changed after the listing.
  EXPECT_EQ(deleted->kept, (std::vector<std::pair<std::string, std::string>>{{"today", "n"}}));
  EXPECT_EQ(read("notes/today/n.md"), "#\n\ntheirs");
  EXPECT_FALSE(has("trash/n.md"));
  // The kept card moves to the top of its list's order.
  EXPECT_EQ(read("order.json"), R"({"today":["n","a"],"someday":[]})");
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"today/n"}));

  // The version the page had goes to the trash.
  put("notes/someday/m.md", "# M", 3000);
  // Listing first records m's current version, so this delete trashes it.
  listed();
  deleted = delete_note(seen, "m");
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_TRUE(deleted->kept.empty());
  EXPECT_EQ(read("trash/m.md"), "# M");
}

TEST_F(CardStore, DeleteThatCannotReachTheTrashLeavesEverything) {
  put("notes/today/n.md", "text");
  put("order.json", R"({"today":["n"],"someday":[]})");
  put("trash", "a file where the trash folder should be");
  auto before = snapshot();
  auto deleted = delete_note(seen, "n");
  ASSERT_FALSE(deleted);
  // The trash path is a file, so the delete fails with ENOTDIR's text before changing the card or
  // the order.
  EXPECT_EQ(deleted.error(), std::make_error_code(std::errc::not_a_directory).message());
  EXPECT_EQ(snapshot(), before);
}

TEST_F(CardStore, MoveIntoTheOtherListPutsTheCardOnTop) {
  put("notes/today/n.md", "text");
  put("order.json", R"({"today":["a","n"],"someday":["b"]})");
  ASSERT_TRUE(move_note(seen, "n", "someday"));
  EXPECT_FALSE(has("notes/today/n.md"));
  EXPECT_EQ(read("notes/someday/n.md"), "text");
  // The moved card leaves today's order and goes on top of someday's.
  EXPECT_EQ(read("order.json"), R"({"today":["a"],"someday":["n","b"]})");
}

TEST_F(CardStore, MoveIntoItsOwnListBringsItToTheTop) {
  put("notes/today/n.md", "text");
  put("order.json", R"({"today":["a","n"],"someday":[]})");
  ASSERT_TRUE(move_note(seen, "n", "today"));
  EXPECT_EQ(read("notes/today/n.md"), "text");
  // A move into its own list leaves the file in place and only reorders, with n now on top.
  EXPECT_EQ(read("order.json"), R"({"today":["n","a"],"someday":[]})");
}

// A move of an id with no file succeeds but writes nothing. The order file keeps its non-compact
// spelling.
TEST_F(CardStore, MoveOfAnUnknownIdChangesNothing) {
  put("order.json", R"({ "today": ["n"] })");
  fs::create_directories(data() / "notes/today");
  fs::create_directories(data() / "notes/someday");
  auto before = snapshot();
  ASSERT_TRUE(move_note(seen, "n", "someday"));
  EXPECT_EQ(read("order.json"), R"({ "today": ["n"] })");
  EXPECT_EQ(snapshot(), before);
}

// ---- bad input never changes the disk ----

struct BadCall {
  std::string name;
  // Runs one command on the test's SeenVersions and reduces its answer to success or failure.
  std::function<Result<void>(SeenVersions&)> call;
  std::string error;
};

void PrintTo(const BadCall& c, std::ostream* out) { *out << c.name; }

// A command's failure, whatever it answers otherwise.
template <class T>
Result<void> outcome(const Result<T>& result) {
  // Only the failure is kept, so commands with different answer types fit one table.
  if (!result) return result.failure();
  return {};
}

Result<void> saved(SeenVersions& seen, const std::string& id, const std::string& list) {
  return outcome(save_note(seen, id, list, "text"));
}

Result<void> deleted(SeenVersions& seen, const std::string& id) { return outcome(delete_note(seen, id)); }

Result<void> moved(SeenVersions& seen, const std::string& id, const std::string& list) {
  return outcome(move_note(seen, id, list));
}

class BadInput : public CardStore, public ::testing::WithParamInterface<BadCall> {};

TEST_P(BadInput, IsAnsweredWithItsTextAndChangesNothing) {
  put("notes/today/a.md", "a");
  put("notes/someday/b.md", "b");
  put("order.json", R"({"today":["a"],"someday":["b"]})");
  auto before = snapshot();
  auto result = GetParam().call(seen);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), GetParam().error);
  EXPECT_EQ(snapshot(), before);
}

const std::string kNul("a\0b", 3);

// Ids are checked before lists, so "a/b" with trash reports the id. set_order checks its list
// before its ids and reports the first bad id. Each failing call must leave the snapshot
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, BadInput,
    ::testing::Values(
        BadCall{"save_slash", [](SeenVersions& seen) { return saved(seen, "../a", "today"); }, "invalid note id: ../a"},
        BadCall{"save_dot_dot", [](SeenVersions& seen) { return saved(seen, "..", "today"); }, "invalid note id: .."},
        BadCall{"save_nul", [](SeenVersions& seen) { return saved(seen, kNul, "today"); }, "invalid note id: " + kNul},
        BadCall{"save_65_bytes", [](SeenVersions& seen) { return saved(seen, k65, "today"); }, "invalid note id: " + k65},
        BadCall{"save_non_ascii", [](SeenVersions& seen) { return saved(seen, "\xc3\xa9", "today"); }, "invalid note id: \xc3\xa9"},
        BadCall{"save_capital_list", [](SeenVersions& seen) { return saved(seen, "a", "Today"); }, "unknown list: Today"},
        BadCall{"save_trash", [](SeenVersions& seen) { return saved(seen, "a", "trash"); }, "unknown list: trash"},
        BadCall{"save_empty_list", [](SeenVersions& seen) { return saved(seen, "a", ""); }, "unknown list: "},
        BadCall{"save_id_checked_before_list", [](SeenVersions& seen) { return saved(seen, "a/b", "trash"); }, "invalid note id: a/b"},
        BadCall{"delete_slash", [](SeenVersions& seen) { return deleted(seen, "today/a"); }, "invalid note id: today/a"},
        BadCall{"delete_empty", [](SeenVersions& seen) { return deleted(seen, ""); }, "invalid note id: "},
        BadCall{"move_dot_dot", [](SeenVersions& seen) { return moved(seen, "..", "someday"); }, "invalid note id: .."},
        BadCall{"move_trash", [](SeenVersions& seen) { return moved(seen, "a", "trash"); }, "unknown list: trash"},
        BadCall{"move_id_checked_before_list", [](SeenVersions& seen) { return moved(seen, k65, "x"); }, "invalid note id: " + k65},
        BadCall{"order_trash_before_ids", [](SeenVersions&) { return set_order("trash", {".."}); }, "unknown list: trash"},
        BadCall{"order_bad_id", [](SeenVersions&) { return set_order("today", {"a", kNul}); }, "invalid note id: " + kNul}),
    [](const auto& info) { return info.param.name; });

// ---- system failures carry the system's text ----

TEST_F(CardStore, UnusableDataFolderFailsEveryCardCommandWithTheSystemsText) {
  // A file at the data folder's own path makes each card command fail with ENOTDIR's text.
  fs::create_directories(data().parent_path());
  std::ofstream(data()) << "the data folder's own name is taken by a file";
  std::string expected = std::make_error_code(std::errc::not_a_directory).message();
  auto listed = list_notes(seen);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error(), expected);
  auto saved = save_note(seen, "a", "today", "x");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), expected);
  EXPECT_EQ(delete_note(seen, "a").error(), expected);
  EXPECT_EQ(move_note(seen, "a", "today").error(), expected);
  EXPECT_EQ(set_order("today", {"a"}).error(), expected);
}

TEST_F(CardStore, MissingHomeIsAnError) {
  // Without HOME the listing fails; its text is not fixed here.
  unsetenv("HOME");
  auto listed = list_notes(seen);
  EXPECT_FALSE(listed);
}

// ---- shared file helpers ----

TEST_F(CardStore, ReadFileGivesTheWholeFileAndItsTime) {
  // Sizes around the reader's one-byte-more read and its growth steps.
  for (std::size_t size : {0u, 1u, 1023u, 4096u, 4097u, 3u << 20}) {
    std::string bytes(size, 'x');
    // Every 61st byte gets a letter, so misplaced chunks differ in content, not just in length. 3
    // << 20 is 3145728 bytes.
    for (std::size_t i = 0; i < size; i += 61) bytes[i] = static_cast<char>('a' + i % 26);
    put("f.md", bytes, 1'700'000'000'123);
    auto file = read_file(data() / "f.md");
    ASSERT_TRUE(file) << size;
    EXPECT_EQ(file->bytes, bytes) << size;
    EXPECT_EQ(file->modified_ms, 1'700'000'000'123u) << size;
  }
}

TEST(ReadFile, KernelFilesThatReportNoSizeAreReadToTheEnd) {
  // /proc files are regular files of size 0 whose text is made on reading.
  struct stat info {};
  ASSERT_EQ(::stat("/proc/self/status", &info), 0);
  // The premise: this kernel file reports size 0.
  ASSERT_EQ(info.st_size, 0);
  auto file = read_file("/proc/self/status");
  ASSERT_TRUE(file);
  // The text must run from its first field to one near the end and a final newline, so reading
  // stops at end of file, not at the reported size.
  EXPECT_TRUE(file->bytes.starts_with("Name:"));
  EXPECT_NE(file->bytes.find("\nnonvoluntary_ctxt_switches:"), std::string::npos);
  EXPECT_TRUE(file->bytes.ends_with("\n"));
}

// Times set on the file come back as the same whole milliseconds.
TEST_F(CardStore, ModifiedMsIsWholeMillisecondsAndZeroWhenUnknown) {
  put("t.md", "");
  for (std::int64_t ms : {0ll, 1ll, 999ll, 1'700'000'000'123ll}) {
    set_modified("t.md", ms);
    EXPECT_EQ(modified_ms(data() / "t.md"), std::uint64_t(ms));
  }
  // A time 5 s before the epoch gives 0, and so does a file that does not exist.
  timespec before_epoch[2] = {{-5, 0}, {-5, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (data() / "t.md").c_str(), before_epoch, 0), 0);
  EXPECT_EQ(modified_ms(data() / "t.md"), 0u);
  EXPECT_EQ(modified_ms(data() / "missing.md"), 0u);
}

}  // namespace
}  // namespace dp::notes
