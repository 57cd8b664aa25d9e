// Outside edits, deletes and sync tools' conflict copies against the card
// store: no save overwrites a version it has not seen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "notes/card_ids.h"
#include "notes/card_store.h"
#include "notes/conflict_copies.h"
#include "notes/conflict_mark.h"
#include "notes/order_file.h"
#include "notes/text_stamp.h"
#include "support/data_folder.h"

namespace dp::notes {
namespace {

namespace fs = std::filesystem;

const std::regex kFreshId("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
const std::string kId = "3f2b8c1e-9a4d-4e6f-8b7a-1c2d3e4f5a6b";
const std::regex kNamedId("[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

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

// The text of a card the host kept as another version of card `of`, without
// its mark; nothing when it carries no such mark.
std::optional<std::string> unmarked(const std::string& text, const std::string& of) {
  static const std::regex kMark("^---\nconflict-of: ([A-Za-z0-9-]+)\nconflict-at: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\n---\n");
  std::smatch match;
  if (!std::regex_search(text, match, kMark) || match[1] != of) return std::nullopt;
  return match.suffix().str();
}

// What another program does to a card file between the page's listing and
// its save: before the save begins, or at the worst moment, right before the
// new file goes in place (with the swap, and where the file system has none).
struct OutsideCase {
  std::string name;
  std::function<void(const fs::path& file)> change;
  std::optional<std::string> kept;  // the other program's text, kept as a new card
};

enum class When { before_the_save, right_before_the_swap, right_before_a_plain_rename };

std::string name_of(When when) {
  switch (when) {
    case When::before_the_save:
      return "before_the_save";
    case When::right_before_the_swap:
      return "right_before_the_swap";
    case When::right_before_a_plain_rename:
      break;
  }
  return "right_before_a_plain_rename";
}

void PrintTo(When when, std::ostream* out) { *out << name_of(when); }
void PrintTo(const OutsideCase& c, std::ostream* out) { *out << c.name; }

class OutsideChange : public SaveGuard, public ::testing::WithParamInterface<std::tuple<OutsideCase, When>> {};

TEST_P(OutsideChange, IsKeptAsAMarkedCardShownFirstBesideTheSavedText) {
  const auto& [c, when] = GetParam();
  put("notes/today/a.md", "# A\n");
  put("notes/today/b.md", "# B\n");
  put("order.json", R"({"today":["b","a"],"someday":[]})");
  listed();
  const fs::path file = data() / "notes/today/a.md";
  ReplaceHooks hooks;
  if (when == When::before_the_save)
    c.change(file);
  else
    hooks.before_replace = [&] { c.change(file); };
  hooks.can_exchange = when != When::right_before_a_plain_rename;

  auto saved = save_note(seen, "a", "today", "# A\npage text\n", std::nullopt, Flush::to_disk, hooks);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->kept_other_version, c.kept.has_value());
  EXPECT_EQ(saved->updated, modified_ms(file));

  auto files = files_in("today");
  EXPECT_EQ(files["a"], "# A\npage text\n");
  EXPECT_EQ(files["b"], "# B\n");
  ASSERT_EQ(files.size(), c.kept ? 3u : 2u);
  if (!c.kept) return;
  auto copy = std::find_if(files.begin(), files.end(), [](const auto& f) { return f.first != "a" && f.first != "b"; });
  EXPECT_TRUE(std::regex_match(copy->first, kNamedId)) << copy->first;
  EXPECT_EQ(unmarked(copy->second, "a"), *c.kept) << copy->second;
  auto cards = listed();
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0].id, copy->first);
  EXPECT_EQ(cards[0].content, copy->second);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutsideChange,
    ::testing::Combine(
        ::testing::Values(
            OutsideCase{"unchanged", [](const fs::path&) {}, std::nullopt},
            OutsideCase{"appended_line",
                        [](const fs::path& file) { std::ofstream(file, std::ios::app) << "added elsewhere\n"; },
                        "# A\nadded elsewhere\n"},
            OutsideCase{"rewritten_in_place", [](const fs::path& file) { std::ofstream(file, std::ios::trunc) << "# W\n"; },
                        "# W\n"},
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
            OutsideCase{"deleted", [](const fs::path& file) { fs::remove(file); }, std::nullopt},
            OutsideCase{"deleted_and_made_anew",
                        [](const fs::path& file) {
                          fs::remove(file);
                          std::ofstream(file) << "# New\n";
                        },
                        "# New\n"},
            // Nothing of the other program's would be lost.
            OutsideCase{"written_with_the_pages_text",
                        [](const fs::path& file) { std::ofstream(file, std::ios::trunc) << "# A\npage text\n"; },
                        std::nullopt}),
        ::testing::Values(When::before_the_save, When::right_before_the_swap, When::right_before_a_plain_rename)),
    [](const auto& info) { return std::get<0>(info.param).name + "_" + name_of(std::get<1>(info.param)); });

// A program that writes the card in place has emptied it and is about to
// write when the save swaps its file in: what it writes still ends in a card.
TEST_F(SaveGuard, AWriteInPlaceUnderWayWhenTheSaveSwapsLandsInACard) {
  put("notes/today/a.md", "# A\n");
  listed();
  const fs::path file = data() / "notes/today/a.md";
  int writer = -1;
  ReplaceHooks hooks;
  hooks.before_replace = [&] { writer = ::open(file.c_str(), O_WRONLY | O_TRUNC); };
  auto saved = save_note(seen, "a", "today", "# A\npage text\n", std::nullopt, Flush::to_disk, hooks);
  ASSERT_TRUE(saved) << saved.error();
  ASSERT_GE(writer, 0);
  const std::string theirs = "# A\nwritten in place\n";
  ASSERT_EQ(::write(writer, theirs.data(), theirs.size()), static_cast<ssize_t>(theirs.size()));
  ::close(writer);

  auto files = files_in("today");
  EXPECT_EQ(files["a"], "# A\npage text\n");
  files.erase("a");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.begin()->second, theirs);
}

// A card the page never received (the listing found no file, a program made
// one since) is another program's version all the same.
TEST_F(SaveGuard, AFileMadeAfterTheListingIsKept) {
  listed();
  put("notes/today/a.md", "# Made elsewhere\n");
  auto saved = save_note(seen, "a", "today", "# A\n");
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_TRUE(saved->kept_other_version);
  auto files = files_in("today");
  EXPECT_EQ(files["a"], "# A\n");
  files.erase("a");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(unmarked(files.begin()->second, "a"), "# Made elsewhere\n");
}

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
  EXPECT_TRUE(std::regex_match(someday.begin()->first, kNamedId));
  EXPECT_EQ(unmarked(someday.begin()->second, "a"), "# A\nedited on the phone\n");
  auto order = parse_order(*read("order.json"));
  EXPECT_EQ(order.today, std::vector<std::string>{"a"});
  EXPECT_EQ(order.someday, std::vector<std::string>{someday.begin()->first});
}

// ---- the text the page had ----

// A listing gives the page another program's version while a save of the
// page's is on its way, composed from the older text: that save must keep
// the version, which the page never took. The save names the text it built
// on by its stamp.
struct BaseCase {
  std::string name;
  std::optional<std::string> base;  // the text the page had
  bool kept;
};

void PrintTo(const BaseCase& c, std::ostream* out) { *out << c.name; }

class PageBase : public SaveGuard, public ::testing::WithParamInterface<BaseCase> {};

TEST_P(PageBase, KeepsAListedVersionThePageHadNotTaken) {
  const auto& c = GetParam();
  put("notes/today/a.md", "# A\n");
  listed();
  put("notes/today/a.md", "# A\ntheirs\n");
  listed();
  auto saved = save_note(seen, "a", "today", "# A\nmine\n", c.base ? std::optional(text_stamp(*c.base)) : std::nullopt);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->kept_other_version, c.kept);
  auto files = files_in("today");
  EXPECT_EQ(files["a"], "# A\nmine\n");
  files.erase("a");
  ASSERT_EQ(files.size(), c.kept ? 1u : 0u);
  if (c.kept) EXPECT_EQ(unmarked(files.begin()->second, "a"), "# A\ntheirs\n");
}

INSTANTIATE_TEST_SUITE_P(Table, PageBase,
                         ::testing::Values(BaseCase{"the_page_still_had_the_older_text", "# A\n", true},
                                           BaseCase{"the_page_had_taken_the_listed_text", "# A\ntheirs\n", false},
                                           BaseCase{"no_base_trusts_the_listing", std::nullopt, false}),
                         [](const auto& info) { return info.param.name; });

// The page's own save, listed unchanged, is still the page's: a later save
// composed before the first was answered names an older text and replaces
// it all the same.
TEST_F(SaveGuard, ThePagesOwnSaveListedUnchangedIsStillItsOwn) {
  put("notes/today/a.md", "# A\n");
  listed();
  ASSERT_TRUE(save_note(seen, "a", "today", "# A\none\n", text_stamp("# A\n")));
  listed();
  auto saved = save_note(seen, "a", "today", "# A\none two\n", text_stamp("# A\n"));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_FALSE(saved->kept_other_version);
  EXPECT_EQ(files_in("today"), (std::map<std::string, std::string>{{"a", "# A\none two\n"}}));
}

// A deletion names the text the page had too: what the page was listed
// but had not taken, and a file made after the listing, stay as the card.
struct DeleteCase {
  std::string name;
  // After the page's listing of "# A\n": what happens to the card's file,
  // with `list` for another listing.
  std::function<void(const fs::path& file, const std::function<void()>& list)> before;
  std::optional<std::string> kept;
};

void PrintTo(const DeleteCase& c, std::ostream* out) { *out << c.name; }

class DeleteBase : public SaveGuard, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteBase, TrashesOnlyTheTextThePageHad) {
  const auto& c = GetParam();
  put("notes/today/a.md", "# A\n");
  listed();
  c.before(data() / "notes/today/a.md", [&] { listed(); });
  auto deleted = delete_note(seen, "a", text_stamp("# A\n"));
  ASSERT_TRUE(deleted) << deleted.error();
  using Files = std::map<std::string, std::string>;
  using Kept = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(files_in("today"), (c.kept ? Files{{"a", *c.kept}} : Files{}));
  EXPECT_EQ(read("trash/a.md"), c.kept ? std::nullopt : std::optional<std::string>("# A\n"));
  EXPECT_EQ(deleted->kept, (c.kept ? Kept{{"today", "a"}} : Kept{}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeleteBase,
    ::testing::Values(DeleteCase{"as_the_page_had_it", [](const fs::path&, const auto&) {}, std::nullopt},
                      DeleteCase{"listed_to_the_page_but_not_taken",
                                 [](const fs::path& file, const auto& list) {
                                   std::ofstream(file, std::ios::trunc) << "# A\ntheirs\n";
                                   list();
                                 },
                                 "# A\ntheirs\n"},
                      DeleteCase{"made_anew_after_a_listing_without_it",
                                 [](const fs::path& file, const auto& list) {
                                   fs::remove(file);
                                   list();
                                   std::ofstream(file) << "# A\nmade anew\n";
                                 },
                                 "# A\nmade anew\n"}),
    [](const auto& info) { return info.param.name; });

// A move into a list that a sync tool put another version of the card into
// keeps that version, and says so (the page then lists the cards again).
TEST_F(SaveGuard, AMoveOntoAnotherVersionKeepsItAndSaysSo) {
  put("notes/today/a.md", "# A\n");
  listed();
  put("notes/someday/a.md", "# A\nfrom the laptop\n");
  auto moved = move_note(seen, "a", "someday");
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_TRUE(moved->kept_other_version);
  auto someday = files_in("someday");
  EXPECT_EQ(someday["a"], "# A\n");
  someday.erase("a");
  ASSERT_EQ(someday.size(), 1u);
  EXPECT_EQ(unmarked(someday.begin()->second, "a"), "# A\nfrom the laptop\n");
  moved = move_note(seen, "a", "today");
  ASSERT_TRUE(moved);
  EXPECT_FALSE(moved->kept_other_version);
}

// ---- sync tools' conflict copies ----

struct NameCase {
  std::string name;
  std::string file;
  bool adopted;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class ConflictCopy : public SaveGuard, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ConflictCopy, IsAdoptedUnderAnIdItsNameGivesMarkedAsAnotherVersion) {
  const auto& c = GetParam();
  put("notes/today/" + c.file, "# Theirs\n", 1'700'000'000'123);
  auto cards = listed();
  if (!c.adopted) {
    EXPECT_TRUE(cards.empty());
    EXPECT_EQ(read("notes/today/" + c.file), "# Theirs\n");
    return;
  }
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].id, named_card_id(c.file));
  EXPECT_EQ(cards[0].list, "today");
  EXPECT_EQ(cards[0].content, "---\nconflict-of: " + kId + "\nconflict-at: 2023-11-14T22:13:20Z\n---\n# Theirs\n");
  EXPECT_EQ(cards[0].updated, 1'700'000'000'123u);
  EXPECT_FALSE(has("notes/today/" + c.file));
  EXPECT_EQ(listed(), cards);  // adopted once, then an ordinary card
}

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

// Every machine that adopts a copy makes the same card of it, to the byte
// and the second, and a copy that comes again adds nothing.
TEST_F(SaveGuard, AdoptionConvergesAndNeverDoublesAText) {
  const std::string copy = kId + ".sync-conflict-20241217-130605-ABCDEF7.md";
  auto adopt = [&] {
    fs::remove_all(data() / "notes");
    put("notes/today/" + kId + ".md", "# Groceries\n\nmilk", 1'734'440'000'000);
    put("notes/today/" + copy, "# Groceries\n\nbread", 1'734'440'765'432);
    listed();
    return snapshot();
  };
  auto first = adopt();
  EXPECT_EQ(adopt(), first);
  const std::string adopted = "notes/today/" + named_card_id(copy) + ".md";
  ASSERT_TRUE(first.contains(adopted));
  EXPECT_EQ(modified_ms(data() / adopted), 1'734'440'765'432u);

  // The sync tool brings the copy again (another machine had not seen it go).
  put("notes/today/" + copy, "# Groceries\n\nbread", 1'734'440'765'432);
  EXPECT_EQ(listed().size(), 2u);
  EXPECT_EQ(snapshot(), first);

  // The adopted card was edited since: the copy comes back as a card once more.
  put(adopted, "# Groceries\n\nbread and butter");
  put("notes/today/" + copy, "# Groceries\n\nbread", 1'734'440'765'432);
  auto cards = listed();
  ASSERT_EQ(cards.size(), 3u);
  auto again = std::find_if(cards.begin(), cards.end(), [&](const auto& card) {
    return card.content.ends_with("bread") && card.id != named_card_id(copy);
  });
  ASSERT_NE(again, cards.end());
  EXPECT_TRUE(std::regex_match(again->id, kNamedId));
  EXPECT_EQ(listed().size(), 3u);
}

// A copy's time comes from another machine, and may be any time: one before
// 1970 with a fraction of a second is kept to the nanosecond too.
TEST_F(SaveGuard, ConflictCopyFromBefore1970IsAdopted) {
  const std::string copy = kId + ".sync-conflict-20241217-130605-ABCDEF7.md";
  put("notes/today/" + copy, "# Groceries\n\nbread");
  const timespec before_1970[2] = {{-101, 500'000'000}, {-101, 500'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (data() / "notes/today" / copy).c_str(), before_1970, 0), 0);
  auto cards = listed();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].id, named_card_id(copy));
  EXPECT_FALSE(has("notes/today/" + copy));
  struct stat info {};
  ASSERT_EQ(::stat((data() / "notes/today" / (cards[0].id + ".md")).c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, -101);
  EXPECT_EQ(info.st_mtim.tv_nsec, 500'000'000);
}

// A copy that holds its card's very text (the program wrote that text back
// over the other version meanwhile) would stand twice: it only goes.
// Copies of one version of a card say nothing new twice: the host kept a
// version that the sync tool also made a conflict copy of, or both machines
// kept a text that a card was written with since. Every machine keeps the
// same one: the one of the smallest id.
TEST_F(SaveGuard, CopiesOfOneVersionStandOnceAndNotBesideTheSameCard) {
  const auto marked = [](const std::string& text, std::uint64_t at) { return with_conflict_mark(text, {"a", at}); };
  put("notes/today/a.md", "# A\nnow", 4000);
  put("notes/today/k2.md", marked("# A\nold", 1000), 1000);
  put("notes/someday/k1.md", marked("# A\nold", 2000), 2000);
  put("notes/today/k3.md", marked("# A\nnow", 3000), 3000);
  // The same words kept as a copy of another card (a copy of a copy, say).
  put("notes/today/k4.md", with_conflict_mark("# A\nold", {"b", 1000}), 1000);
  // A copy of a copy, whose words card a was written with since.
  put("notes/today/k6.md", with_conflict_mark("# A\nnow", {"k3", 3500}), 3500);
  // The version card b holds is the one its copy was kept from: the other
  // machine's newer text of b may be on its way.
  put("notes/today/b.md", "# B", 5000);
  put("notes/today/k5.md", with_conflict_mark("# B", {"b", 5000}), 5000);
  std::vector<std::string> ids;
  for (const auto& card : listed()) ids.push_back(card.list + "/" + card.id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"someday/k1", "today/a", "today/b", "today/k5"}));
  EXPECT_EQ(read("trash/k2.md"), marked("# A\nold", 1000));
  EXPECT_EQ(read("trash/k3.md"), marked("# A\nnow", 3000));
  EXPECT_TRUE(read("trash/k4.md"));
  EXPECT_TRUE(read("trash/k6.md"));
}

// Two machines kept one version under the same id, each with its own time
// in the mark, and the sync tool brought each to the other's list: one copy
// stays, the same one whichever list holds which.
TEST_F(SaveGuard, OneVersionKeptTwiceUnderOneIdInBothListsStandsOnce) {
  const std::string early = with_conflict_mark("# A\nold", {"a", 1000});
  const std::string late = with_conflict_mark("# A\nold", {"a", 6000});
  for (const auto& [today, someday] : {std::pair{early, late}, std::pair{late, early}}) {
    fs::remove_all(data());
    put("notes/today/a.md", "# A\nnew");
    put("notes/today/k.md", today);
    put("notes/someday/k.md", someday);
    auto cards = listed();
    ASSERT_EQ(cards.size(), 2u);
    auto copy = std::find_if(cards.begin(), cards.end(), [](const auto& card) { return card.id == "k"; });
    ASSERT_NE(copy, cards.end());
    EXPECT_EQ(copy->content, std::min(early, late));
    EXPECT_EQ(read("trash/k.md"), std::max(early, late));
  }
}

// The id a version is kept under is taken in the other list by another text
// (the user edited an earlier copy of it and moved that): the next id every
// machine would choose serves.
TEST_F(SaveGuard, AVersionWhoseIdIsTakenInTheOtherListTakesTheNextIdAlike) {
  put("notes/today/a.md", "# A\n");
  listed();
  const std::string first = named_card_id("a\n# A\nold\n");
  put("notes/someday/" + first + ".md", "# A\nold, edited by the user\n");
  put("notes/today/a.md", "# A\nold\n");
  auto saved = save_note(seen, "a", "today", "# A\nmine\n", text_stamp("# A\n"));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_TRUE(saved->kept_other_version);
  const std::string next = named_card_id("a\n# A\nold\n\n2");
  EXPECT_EQ(unmarked(files_in("today")[next], "a"), "# A\nold\n");
  EXPECT_EQ(files_in("someday").size(), 1u);
}

TEST_F(SaveGuard, ConflictCopyOfTheCardsOwnTextOnlyGoes) {
  const std::string copy = kId + ".sync-conflict-20241217-130605-ABCDEF7.md";
  put("notes/today/" + kId + ".md", "# Groceries\n\nbread");
  put("notes/today/" + copy, "# Groceries\n\nbread");
  auto cards = listed();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].id, kId);
  EXPECT_FALSE(has("notes/today/" + copy));
}

TEST(FreshCardId, IsAUuidAndNeverRepeats) {
  std::set<std::string> ids;
  for (int i = 0; i < 1000; ++i) {
    auto id = fresh_card_id();
    ASSERT_TRUE(std::regex_match(id, kFreshId)) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 1000u);
}

TEST(NamedCardId, IsAVersion5UuidOfTheName) {
  // As Python's uuid.uuid5 gives them in the program's namespace.
  EXPECT_EQ(named_card_id(""), "51eae493-3a88-53e8-b075-d0a84962d56e");
  EXPECT_EQ(named_card_id(kId + ".sync-conflict-20240102-150405-ABCDEF7.md"), "47b296e0-8d00-550a-b377-4ad9ca10b1fe");
  EXPECT_NE(named_card_id("a"), named_card_id("b"));
}

}  // namespace
}  // namespace dp::notes
