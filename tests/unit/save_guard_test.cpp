// Outside edits, deletes and sync tools' conflict copies against the card
// store: no save overwrites a version it has not seen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "notes/card_store.h"
#include "notes/conflict_copies.h"
#include "notes/order_file.h"
#include "support/data_folder.h"

namespace dp::notes {
namespace {

namespace fs = std::filesystem;

const std::regex kFreshId("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

class SaveGuard : public testing::DataFolderTest {
 protected:
  SeenVersions seen;

  std::vector<StoredCard> listed() {
    auto cards = list_notes(seen);
    EXPECT_TRUE(cards) << (cards ? "" : cards.error());
    return cards ? *cards : std::vector<StoredCard>{};
  }
  // The card files of a list folder: id → text.
  std::map<std::string, std::string> files_in(const std::string& list) const {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(data() / "notes" / list))
      out[entry.path().stem().string()] = read(fs::relative(entry.path(), data())).value_or("?");
    return out;
  }
};

// What another program does to a card file between the page's listing and its save.
struct OutsideCase {
  std::string name;
  std::function<void(const fs::path& file)> change;
  std::optional<std::string> kept;  // the other program's text, kept as a new card
};

void PrintTo(const OutsideCase& c, std::ostream* out) { *out << c.name; }

class OutsideChange : public SaveGuard, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(OutsideChange, IsKeptAsANewCardShownFirstBeforeTheSaveWrites) {
  const auto& c = GetParam();
  put("notes/today/a.md", "# A\n");
  put("notes/today/b.md", "# B\n");
  put("order.json", R"({"today":["b","a"],"someday":[]})");
  listed();
  c.change(data() / "notes/today/a.md");

  auto saved = save_note(seen, "a", "today", "# A\npage text\n");
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->kept_other_version, c.kept.has_value());
  EXPECT_EQ(saved->updated, modified_ms(data() / "notes/today/a.md"));

  auto files = files_in("today");
  EXPECT_EQ(files["a"], "# A\npage text\n");
  EXPECT_EQ(files["b"], "# B\n");
  ASSERT_EQ(files.size(), c.kept ? 3u : 2u);
  if (!c.kept) return;
  auto copy = std::find_if(files.begin(), files.end(), [](const auto& f) { return f.first != "a" && f.first != "b"; });
  EXPECT_TRUE(std::regex_match(copy->first, kFreshId)) << copy->first;
  EXPECT_EQ(copy->second, *c.kept);
  auto cards = listed();
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0].id, copy->first);
  EXPECT_EQ(cards[0].content, *c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutsideChange,
    ::testing::Values(
        OutsideCase{"unchanged_file_is_written_plainly", [](const fs::path&) {}, std::nullopt},
        OutsideCase{"appended_line",
                    [](const fs::path& file) { std::ofstream(file, std::ios::app) << "added elsewhere\n"; },
                    "# A\nadded elsewhere\n"},
        // An editor's atomic save: a new file of the same size and time under the old name.
        OutsideCase{"replaced_with_same_size_and_time",
                    [](const fs::path& file) {
                      struct stat old {};
                      ASSERT_EQ(::stat(file.c_str(), &old), 0);
                      fs::path other = fs::path(file).replace_extension("new");
                      std::ofstream(other) << "# Z\n";
                      timespec times[2] = {old.st_mtim, old.st_mtim};
                      ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
                      fs::rename(other, file);
                    },
                    "# Z\n"},
        OutsideCase{"deleted_file_is_written_anew", [](const fs::path& file) { fs::remove(file); }, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST_F(SaveGuard, TheHostsOwnWritesAndMovesAreNoOutsideChange) {
  ASSERT_TRUE(save_note(seen, "a", "today", "one"));
  ASSERT_TRUE(save_note(seen, "a", "today", "two"));
  ASSERT_TRUE(move_note(seen, "a", "someday"));
  auto saved = save_note(seen, "a", "someday", "three");
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->kept_other_version);
  EXPECT_EQ(files_in("someday"), (std::map<std::string, std::string>{{"a", "three"}}));
  EXPECT_TRUE(files_in("today").empty());
}

// A save into the other list deletes the card's old file, but not when
// another program changed that file since the page saw it.
TEST_F(SaveGuard, ChangedCopyInTheOtherListStaysAsACardOfItsOwn) {
  put("notes/someday/a.md", "# A\n");
  listed();
  std::ofstream(data() / "notes/someday/a.md", std::ios::app) << "edited on the phone\n";

  auto saved = save_note(seen, "a", "today", "# A\nmoved\n");
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->kept_other_version);
  EXPECT_EQ(files_in("today"), (std::map<std::string, std::string>{{"a", "# A\nmoved\n"}}));
  auto someday = files_in("someday");
  ASSERT_EQ(someday.size(), 1u);
  EXPECT_TRUE(std::regex_match(someday.begin()->first, kFreshId));
  EXPECT_EQ(someday.begin()->second, "# A\nedited on the phone\n");
  auto order = parse_order(*read("order.json"));
  EXPECT_EQ(order.today, std::vector<std::string>{"a"});
  EXPECT_EQ(order.someday, std::vector<std::string>{someday.begin()->first});
}

// ---- sync tools' conflict copies ----

struct NameCase {
  std::string name;
  std::string file;
  bool adopted;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class ConflictCopy : public SaveGuard, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ConflictCopy, IsAdoptedUnderAFreshIdWithItsTextUntouched) {
  const auto& c = GetParam();
  put("notes/today/" + c.file, "# Theirs\n", 1'700'000'000'123);
  auto cards = listed();
  if (!c.adopted) {
    EXPECT_TRUE(cards.empty());
    EXPECT_EQ(read("notes/today/" + c.file), "# Theirs\n");
    return;
  }
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_TRUE(std::regex_match(cards[0].id, kFreshId)) << cards[0].id;
  EXPECT_EQ(cards[0].list, "today");
  EXPECT_EQ(cards[0].content, "# Theirs\n");
  EXPECT_EQ(cards[0].updated, 1'700'000'000'123u);
  EXPECT_FALSE(has("notes/today/" + c.file));
  EXPECT_EQ(listed(), cards);  // adopted once, then an ordinary card
}

const std::string kId = "3f2b8c1e-9a4d-4e6f-8b7a-1c2d3e4f5a6b";

INSTANTIATE_TEST_SUITE_P(
    Table, ConflictCopy,
    ::testing::Values(
        NameCase{"syncthing", kId + ".sync-conflict-20240102-150405-ABCDEF7.md", true},
        NameCase{"nextcloud", kId + " (conflicted copy 2024-01-02 150405).md", true},
        NameCase{"dropbox", kId + " (Jane Doe's conflicted copy 2024-01-02).md", true},
        NameCase{"dropbox_typographic_apostrophe", kId + " (Jane\xE2\x80\x99s conflicted copy 2024-01-02).md", true},
        NameCase{"syncthing_other_extension", kId + ".sync-conflict-20240102-150405-ABCDEF7.txt", false},
        NameCase{"syncthing_capital_extension", kId + ".sync-conflict-20240102-150405-ABCDEF7.MD", false},
        NameCase{"syncthing_without_date", kId + ".sync-conflict.md", false},
        NameCase{"syncthing_short_date", kId + ".sync-conflict-2024012-150405-ABCDEF7.md", false},
        NameCase{"nextcloud_without_time", kId + " (conflicted copy 2024-01-02).md", false},
        NameCase{"plain_copy", kId + " (copy).md", false},
        NameCase{"not_a_card_id_before_the_mark", "my notes (conflicted copy 2024-01-02 150405).md", false},
        NameCase{"nothing_before_the_mark", ".sync-conflict-20240102-150405-ABCDEF7.md", false},
        NameCase{"dropbox_without_owner", kId + " ('s conflicted copy 2024-01-02).md", false},
        NameCase{"mark_not_at_the_end", kId + " (conflicted copy 2024-01-02 150405) 2.md", false}),
    [](const auto& info) { return info.param.name; });

TEST(FreshCardId, IsAUuidAndNeverRepeats) {
  std::set<std::string> ids;
  for (int i = 0; i < 1000; ++i) {
    auto id = fresh_card_id();
    ASSERT_TRUE(std::regex_match(id, kFreshId)) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 1000u);
}

}  // namespace
}  // namespace dp::notes
