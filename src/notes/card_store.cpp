#include "notes/card_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory_resource>
#include <unordered_map>
#include <unordered_set>

#include "base/json.h"
#include "notes/card_ids.h"
#include "notes/conflict_copies.h"
#include "notes/conflict_mark.h"
#include "notes/order_file.h"
#include "notes/temporary_file.h"
#include "notes/text_stamp.h"
#include "notes/utf8.h"
#include "platform/os.h"

namespace fs = std::filesystem;

namespace dp::notes {

namespace {

constexpr std::array<std::string_view, 2> kLists = {"today", "someday"};

std::string_view other_list(std::string_view list) { return list == "today" ? "someday" : "today"; }

std::string card_file_name(std::string_view id) { return std::string(id) + ".md"; }

constexpr auto kIdCharacters = [] {
  std::array<bool, 256> allowed{};
  allowed['-'] = true;
  for (char c = '0'; c <= '9'; ++c) allowed[static_cast<unsigned char>(c)] = true;
  for (char c = 'A'; c <= 'Z'; ++c) allowed[static_cast<unsigned char>(c)] = true;
  for (char c = 'a'; c <= 'z'; ++c) allowed[static_cast<unsigned char>(c)] = true;
  return allowed;
}();

bool is_card_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  return std::all_of(id.begin(), id.end(), [](char c) { return kIdCharacters[static_cast<unsigned char>(c)]; });
}

// The card id a file name in a list folder stands for, or nothing when the
// file cannot be a card.
std::optional<std::string_view> card_id_of(std::string_view name) {
  if (!name.ends_with(".md")) return std::nullopt;
  std::string_view stem = name.substr(0, name.size() - 3);
  if (!is_card_id(stem)) return std::nullopt;
  return stem;
}

bool file_exists(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

struct Located {
  std::string_view list;
  fs::path path;
};

// The card file of an id: the today folder first, then the someday folder.
Result<std::optional<Located>> find_card(std::string_view id) {
  for (std::string_view list : kLists) {
    auto folder = list_folder(list);
    if (!folder) return folder.failure();
    fs::path path = *folder / card_file_name(id);
    if (file_exists(path)) return std::optional<Located>(Located{list, std::move(path)});
  }
  return std::optional<Located>();
}

// The card file of the id in the list other than the one of `folder`: an id
// may stand once in both lists together.
fs::path in_other_list(const fs::path& folder, std::string_view id) {
  return folder.parent_path() / other_list(folder.filename().native()) / card_file_name(id);
}

// Renames a file of the folder to a card of it, its content and time
// untouched: under the first free id of the candidates, else a fresh one.
// Answers the id.
Result<std::string> rename_to_card(const fs::path& folder, const fs::path& file, std::vector<std::string> candidates) {
  for (int attempt = 0; attempt < 4; ++attempt) candidates.push_back(fresh_card_id());
  for (auto& id : candidates) {
    if (file_exists(in_other_list(folder, id))) continue;
    auto renamed = os::rename_unless_exists(file, folder / card_file_name(id));
    if (!renamed) return renamed.failure();
    if (*renamed) return std::move(id);
  }
  return fail_errno(EEXIST);
}

// A card the host made from another version of a card.
struct KeptCard {
  std::string id;
  std::string content;
  FileVersion version;
  bool written = false;  // false: a card of that id (in either list) held these very bytes already
};

// Keeps text as a card of the folder under the first of the candidate ids
// that is free in both lists or already holds these very bytes (a random id
// when none is), with the modification time given.
Result<KeptCard> keep_as_card(const fs::path& folder, std::string text, std::int64_t modified_ns,
                              std::vector<std::string> candidates) {
  for (int attempt = 0; attempt < 4; ++attempt) candidates.push_back(fresh_card_id());
  for (auto& id : candidates) {
    if (const fs::path other = in_other_list(folder, id); file_exists(other)) {
      auto there = read_file(other);
      if (there && there->bytes == text) return KeptCard{std::move(id), std::move(text), there->version, false};
      continue;
    }
    const fs::path path = folder / card_file_name(id);
    auto written = write_new_file(path, text, modified_ns);
    if (!written) return written.failure();
    if (*written) return KeptCard{std::move(id), std::move(text), **written, true};
    auto there = read_file(path);
    if (there && there->bytes == text) return KeptCard{std::move(id), std::move(text), there->version, false};
  }
  return fail_errno(EEXIST);
}

// The ids another version of card `id` holding `bytes` may be kept under,
// first to last, alike on every machine that keeps it: a later one serves
// where the first is taken by another card (the user edited an earlier copy
// of the same version, say).
std::vector<std::string> other_version_ids(std::string_view id, std::string_view bytes) {
  std::string name(id);
  name += '\n';
  name += bytes;
  std::vector<std::string> ids{named_card_id(name)};
  for (char n : {'2', '3'}) ids.push_back(named_card_id(name + '\n' + n));
  return ids;
}

// Keeps a version of card `id` that was put aside (under a temporary name in
// the folder) as a card of its own, marked as another version of that card,
// unless it holds the text `unless`, when given (then nothing would be lost). The
// temporary file goes either way; when no card can be written, it becomes
// an unmarked card as it is. So does an empty one: most likely a program
// writing the file in place had emptied it and is about to write its text,
// which then lands in that card. Answers the card kept, or nothing.
Result<std::optional<KeptCard>> keep_other_version(const fs::path& folder, std::string_view id, const Replaced& aside,
                                                   std::optional<std::string_view> unless) {
  const fs::path path = folder / aside.name;
  auto file = read_file(path);
  if (file && unless && file->bytes == *unless) {
    ::unlink(path.c_str());
    return std::optional<KeptCard>();
  }
  if (file && !file->bytes.empty()) {
    std::string text = is_utf8(file->bytes)
                           ? with_conflict_mark(file->bytes, {std::string(id), modified_ms(aside.version)})
                           : file->bytes;
    auto kept = keep_as_card(folder, std::move(text), aside.version.modified_ns, other_version_ids(id, file->bytes));
    if (kept) {
      ::unlink(path.c_str());
      return std::optional<KeptCard>(std::move(*kept));
    }
  }
  // Empty, unreadable (too large, say) or not written: the file itself stays.
  auto renamed = rename_to_card(folder, path, other_version_ids(id, file ? std::string_view(file->bytes) : ""));
  if (!renamed) return renamed.failure();
  if (auto synced = sync_folder(folder); !synced) return synced.failure();
  return std::optional<KeptCard>(KeptCard{std::move(*renamed), file ? std::move(file->bytes) : std::string(), aside.version, true});
}

// Adopts a sync tool's conflict copy of card `of` as a card of its own,
// marked as another version of that card, under an id that its file name
// gives, so that every machine makes the same card of it; a copy whose card
// is there already, or that holds the very text of card `of` (a program wrote
// its text back over the other version), only goes. A copy that cannot be
// read as text stays.
Result<std::optional<KeptCard>> adopt_conflict_copy(const fs::path& folder, const std::string& name, std::string_view of) {
  const fs::path path = folder / name;
  auto file = read_file(path);
  if (!file || !is_utf8(file->bytes)) return std::optional<KeptCard>();
  if (auto card = read_file(folder / card_file_name(of)); card && card->bytes == file->bytes) {
    ::unlink(path.c_str());
    if (auto synced = sync_folder(folder); !synced) return synced.failure();
    return std::optional<KeptCard>();
  }
  std::string text = with_conflict_mark(file->bytes, {std::string(of), file->modified_ms});
  auto kept = keep_as_card(folder, std::move(text), file->version.modified_ns,
                           {named_card_id(name), named_card_id(name + '\n' + file->bytes)});
  if (!kept) return kept.failure();
  ::unlink(path.c_str());
  if (auto synced = sync_folder(folder); !synced) return synced.failure();
  return std::optional<KeptCard>(std::move(*kept));
}

// A list folder as read: its cards in listing order, the ids of the files
// named like cards that could not be read as text, and the card files too
// large to read (left alone).
struct Listing {
  std::vector<StoredCard> cards;
  std::vector<std::string> unreadable_ids;
  std::vector<fs::path> too_large;
};

// The names of the card files of a list folder, in listing order, after
// adopting its conflict copies and removing what crashes left behind.
Result<std::vector<std::string>> card_names(const fs::path& path, const Folder& folder) {
  auto names = folder.entry_names();
  if (!names) return names.failure();
  std::vector<std::string> cards;
  cards.reserve(names->size());
  std::vector<std::string> adopted;
  for (auto& name : *names) {
    if (card_id_of(name)) {
      cards.push_back(std::move(name));
    } else if (is_temporary_name(name)) {
      // Only card commands write here, one at a time: a temporary file seen
      // between them was left by a crash.
      folder.remove(name);
    } else if (auto of = conflict_copy_of(name)) {
      auto kept = adopt_conflict_copy(path, name, *of);
      if (kept && *kept && (*kept)->written) adopted.push_back(card_file_name((*kept)->id));
    }
  }
  // An adopted copy whose card was there already is listed once.
  if (!adopted.empty()) {
    std::unordered_set<std::string> listed(cards.begin(), cards.end());
    for (auto& name : adopted)
      if (listed.insert(name).second) cards.push_back(std::move(name));
  }
  return cards;
}

// Reads a list folder and remembers the version of every card read.
Result<Listing> read_list(std::string_view list, const fs::path& path, SeenVersions& seen) {
  auto folder = Folder::open(path);
  if (!folder) return folder.failure();
  auto names = card_names(path, *folder);
  if (!names) return names.failure();
  Listing listing;
  listing.cards.reserve(names->size());
  for (auto& name : *names) {
    auto file = folder->read(name);
    if (!file && folder->size_of(name) > kMaxFileBytes) {
      listing.too_large.push_back(path / name);
      continue;
    }
    std::string id = std::move(name);
    id.resize(id.size() - 3);
    if (!file || !is_utf8(file->bytes)) {
      listing.unreadable_ids.push_back(std::move(id));
      continue;
    }
    seen.remember_listed(path / card_file_name(id), file->version, text_stamp(file->bytes));
    listing.cards.push_back({std::move(id), std::string(list), std::move(file->bytes), file->modified_ms});
  }
  return listing;
}

// Makes a rename from one folder into another durable: both entries change.
Result<void> sync_folders(const fs::path& from, const fs::path& to) {
  if (auto synced = sync_folder(from); !synced) return synced;
  return sync_folder(to);
}

// Moves ".md" files that lie directly in the notes folder into the today
// folder. A name that today already holds is left where it is, so that
// neither file is lost.
Result<void> adopt_loose_cards(const fs::path& notes, const fs::path& today) {
  auto folder = Folder::open(notes);
  if (!folder) return folder.failure();
  auto names = folder->entry_names();
  if (!names) return names.failure();
  for (const auto& name : *names) {
    fs::path path = notes / name;
    if (path.extension() != ".md") continue;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (auto moved = os::rename_unless_exists(path, today / name); moved && *moved) (void)sync_folders(notes, today);
  }
  return {};
}

// Puts a file into the trash under its own name, or under "<id>.<n>.md" with
// the smallest free n when the trash holds that name already, so that no
// earlier file there is replaced. Failures are ignored: the file stays.
void move_to_trash_keeping_others(const fs::path& path, std::string_view id) {
  auto trash = trash_folder();
  if (!trash) return;
  std::error_code error;
  if (fs::is_directory(fs::symlink_status(path, error))) return;
  for (unsigned n = 0;; ++n) {
    std::string name = n == 0 ? card_file_name(id) : std::string(id) + "." + std::to_string(n) + ".md";
    auto moved = os::rename_unless_exists(path, *trash / name);
    if (!moved) return;
    if (*moved) {
      (void)sync_folders(path.parent_path(), *trash);
      return;
    }
  }
}

// The cards but those marked to drop.
std::vector<StoredCard> without(std::vector<StoredCard> cards, const std::vector<bool>& drop) {
  std::vector<StoredCard> remaining;
  remaining.reserve(cards.size());
  for (std::size_t i = 0; i < cards.size(); ++i)
    if (!drop[i]) remaining.push_back(std::move(cards[i]));
  return remaining;
}

// Whether two texts are the same version of a card kept with a mark each,
// the marks naming the same card (at other times, say).
bool same_version_kept(std::string_view one, std::string_view other) {
  auto first = read_conflict_mark(one);
  auto second = read_conflict_mark(other);
  return first && second && first->of == second->of && first->unmarked == second->unmarked;
}

// One card id's file in each list folder: its index among the cards read,
// or none when it could not be read as text.
struct Duplicate {
  std::array<std::optional<std::size_t>, 2> card;
};

// A card id may lie in both list folders, when a sync tool brought a move
// made on one machine and an edit made on another, or is still carrying a
// move. Byte-identical copies are one card, listed where the newer file is
// (today when equally old); both files stay, since the sync tool's deletion
// of the one the move left may yet come, and the host's next save, move or
// deletion of the card takes care of the other; so do copies of one version
// of a card that two machines kept with marks of their own, one of which
// goes to the trash, the same on every machine. Different texts are both
// kept, so that no one's words are hidden: the older becomes a card of its
// own, marked as another version of the card, under an id alike on every
// machine. A copy that cannot be read as text is kept the same way,
// unmarked, beside one that can.
void settle_duplicates(std::vector<StoredCard>& cards, const std::array<std::vector<std::string>, 2>& unreadable,
                       const std::array<fs::path, 2>& folders, SeenVersions& seen) {
  // The set's nodes come from one arena, as every id of the today list passes through it.
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::unordered_map<std::string_view, Duplicate> today(&arena);
  today.reserve(cards.size() + unreadable[0].size());
  for (std::string_view id : unreadable[0]) today.try_emplace(id);
  for (std::size_t i = 0; i < cards.size(); ++i)
    if (cards[i].list == kLists[0]) today[cards[i].id].card[0] = i;
  std::vector<std::pair<std::string_view, Duplicate>> both;
  auto found_in_someday = [&](std::string_view id, std::optional<std::size_t> index) {
    auto found = today.find(id);
    if (found == today.end()) return;
    Duplicate duplicate = found->second;
    duplicate.card[1] = index;
    both.emplace_back(id, duplicate);
  };
  for (std::string_view id : unreadable[1]) found_in_someday(id, std::nullopt);
  for (std::size_t i = 0; i < cards.size(); ++i)
    if (cards[i].list == kLists[1]) found_in_someday(cards[i].id, i);
  if (both.empty()) return;

  std::vector<bool> drop(cards.size(), false);
  std::vector<StoredCard> added;
  for (const auto& [id_view, duplicate] : both) {
    const std::string id(id_view);
    // Named references rather than a structured binding, which the lambda
    // below could not capture in clang before 16 (the fuzz build's compiler).
    const auto& in_today = duplicate.card[0];
    const auto& in_someday = duplicate.card[1];
    if (!in_today && !in_someday) continue;  // neither can be shown
    // Two machines kept one version as the same copy at different times:
    // the words are the same, and one copy goes, the same one everywhere.
    const bool one_version =
        in_today && in_someday && same_version_kept(cards[*in_today].content, cards[*in_someday].content);
    // The folder whose file goes (0 today, 1 someday): an unreadable one,
    // else of one version the one whose text sorts last, else the older.
    const std::size_t loser = [&]() -> std::size_t {
      if (!in_today) return 0;
      if (!in_someday) return 1;
      if (one_version) return cards[*in_today].content > cards[*in_someday].content ? 0 : 1;
      return cards[*in_today].updated < cards[*in_someday].updated ? 0 : 1;
    }();
    const auto& winner = cards[*duplicate.card[1 - loser]];
    const fs::path path = folders[loser] / card_file_name(id);
    if (auto index = duplicate.card[loser]) drop[*index] = true;
    if (duplicate.card[loser] && cards[*duplicate.card[loser]].content == winner.content) continue;
    seen.forget(path);
    if (one_version) {
      move_to_trash_keeping_others(path, id);
      continue;
    }
    auto aside = move_aside(path);
    if (!aside || !*aside) continue;
    auto kept = keep_other_version(folders[loser], id, **aside, winner.content);
    (void)sync_folder(folders[loser]);
    if (!kept || !*kept || !(*kept)->written || !is_utf8((*kept)->content)) continue;
    const fs::path kept_path = folders[loser] / card_file_name((*kept)->id);
    seen.remember(kept_path, (*kept)->version);
    added.push_back({std::move((*kept)->id), std::string(kLists[loser]), std::move((*kept)->content),
                     modified_ms((*kept)->version)});
  }

  std::vector<StoredCard> remaining = without(std::move(cards), drop);
  remaining.reserve(remaining.size() + added.size());
  // The kept versions stand first in their lists, as cards new to the order do.
  for (auto& card : added) {
    auto place = std::find_if(remaining.begin(), remaining.end(), [&](const auto& c) { return c.list == card.list; });
    if (place == remaining.end() && card.list == kLists[0]) place = remaining.begin();
    remaining.insert(place, std::move(card));
  }
  cards = std::move(remaining);
}

// Cards kept as other versions of a card whose words stand elsewhere tell
// the user nothing new. When another card was written with those very words
// since (both machines kept the same words, one as the card and one beside
// it; or a copy of a copy holds what its first card holds again), each such
// copy goes to the trash; of copies with the same words, all but the one of
// the smallest id go, the same on every machine (the host kept a version
// that the sync tool also made a conflict copy of, or a copy of a copy and
// a copy of its first card kept one text). A card that
// holds those words as the very version that was kept (its time is the
// copy's) keeps its copies: another machine kept that version as it wrote
// the card anew, and its text may be on its way here.
void drop_repeated_versions(std::vector<StoredCard>& cards, const std::array<fs::path, 2>& folders,
                            SeenVersions& seen) {
  std::vector<std::pair<std::size_t, MarkedVersion>> marked;
  for (std::size_t i = 0; i < cards.size(); ++i)
    if (auto mark = read_conflict_mark(cards[i].content); mark && mark->of != cards[i].id)
      marked.emplace_back(i, std::move(*mark));
  if (marked.empty()) return;
  // The newest time at which each text was written as a card.
  std::unordered_map<std::string_view, std::uint64_t> written_at;
  for (const auto& card : cards) {
    auto& at = written_at[card.content];
    at = std::max(at, card.updated);
  }
  std::vector<bool> drop(cards.size(), false);
  auto trash = [&](std::size_t index) {
    const auto& copy = cards[index];
    const fs::path path = folders[copy.list == kLists[0] ? 0 : 1] / card_file_name(copy.id);
    seen.forget(path);
    move_to_trash_keeping_others(path, copy.id);
    drop[index] = true;
  };
  // The copies of each text, the one to keep first.
  std::unordered_map<std::string_view, std::vector<std::size_t>> alike;
  for (const auto& [index, mark] : marked) {
    auto card = written_at.find(mark.unmarked);
    if (card != written_at.end() && card->second > cards[index].updated)
      trash(index);
    else
      alike[mark.unmarked].push_back(index);
  }
  for (auto& [key, copies] : alike) {
    std::sort(copies.begin(), copies.end(), [&](auto a, auto b) { return cards[a].id < cards[b].id; });
    for (std::size_t n = 1; n < copies.size(); ++n) trash(copies[n]);
  }
  cards = without(std::move(cards), drop);
}

// A folder to read from, as made (`made`) or not: one that is missing and
// cannot be made (the notes folder is read-only, say) holds nothing and is
// answered as nothing; one that is there but cannot be read fails with the
// reason (not a folder, no permission).
Result<std::optional<fs::path>> folder_to_read(Result<fs::path> made, const fs::path& relative) {
  if (made) return std::optional<fs::path>(std::move(*made));
  auto base = app_data_folder();
  if (!base) return base.failure();
  const fs::path path = *base / relative;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::optional<fs::path>();
    return fail_errno();
  }
  if (!S_ISDIR(info.st_mode)) return fail_errno(ENOTDIR);
  return std::optional<fs::path>(path);
}

// Renames a card file into another list folder. A file of the same id there
// already (a sync tool brought it) stays as another version of the card,
// unless it holds the very same text. Answers whether one was kept.
Result<bool> move_into(SeenVersions& seen, std::string_view id, const fs::path& file, const fs::path& target) {
  const fs::path moved = target / card_file_name(id);
  bool kept_one = false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    auto renamed = os::rename_unless_exists(file, moved);
    if (!renamed) return renamed.failure();
    if (*renamed) return kept_one;
    auto aside = move_aside(moved);
    if (!aside) return aside.failure();
    if (!*aside) continue;
    seen.forget(moved);
    auto ours = read_file(file);
    auto kept = keep_other_version(target, id, **aside, ours ? std::string_view(ours->bytes) : std::string_view());
    if (!kept) return kept.failure();
    if (*kept && (*kept)->written) {
      seen.remember(target / card_file_name((*kept)->id), (*kept)->version);
      kept_one = true;
    }
  }
  return fail_errno(EEXIST);
}

}  // namespace

std::string to_json_text(const std::vector<StoredCard>& cards) {
  std::size_t size = 2;
  for (const auto& card : cards) size += card.id.size() + card.content.size() + 64;
  std::string out;
  out.reserve(size + size / 16);  // room for some escapes without growing
  out += '[';
  for (const auto& card : cards) {
    if (out.size() > 1) out += ',';
    out += R"({"id":)";
    append_json_string(out, card.id);
    out += R"(,"list":)";
    append_json_string(out, card.list);
    out += R"(,"content":)";
    append_json_string(out, card.content);
    out += R"(,"updated":)";
    out += std::to_string(card.updated);
    out += '}';
  }
  out += ']';
  return out;
}

Result<fs::path> notes_folder() { return data_subfolder("notes"); }

Result<fs::path> list_folder(std::string_view list) { return data_subfolder(fs::path("notes") / list); }

Result<fs::path> trash_folder() { return data_subfolder("trash"); }

Result<void> check_card_id(std::string_view id) {
  if (!is_card_id(id)) return fail("invalid note id: " + std::string(id));
  return {};
}

Result<void> check_list(std::string_view list) {
  if (std::find(kLists.begin(), kLists.end(), list) == kLists.end()) return fail("unknown list: " + std::string(list));
  return {};
}

Result<fs::path> card_path(std::string_view id) {
  if (auto checked = check_card_id(id); !checked) return checked.failure();
  auto found = find_card(id);
  if (!found) return found.failure();
  if (!*found) return fail("no note with id: " + std::string(id));
  return std::move((*found)->path);
}

Result<std::vector<StoredCard>> list_notes(SeenVersions& seen, std::vector<fs::path>* too_large) {
  auto notes = folder_to_read(notes_folder(), "notes");
  if (!notes) return notes.failure();
  auto today = folder_to_read(list_folder(kLists[0]), fs::path("notes") / kLists[0]);
  if (!today) return today.failure();
  if (*notes && *today)
    if (auto adopted = adopt_loose_cards(**notes, **today); !adopted) return adopted.failure();

  // From now on the page holds what this listing gives it, and nothing else.
  seen.begin_listing();
  Order order = load_order();
  std::array<fs::path, 2> folders;
  std::array<std::vector<std::string>, 2> unreadable;
  std::vector<StoredCard> cards;
  for (std::size_t i = 0; i < kLists.size(); ++i) {
    auto folder = i == 0 ? today : folder_to_read(list_folder(kLists[i]), fs::path("notes") / kLists[i]);
    if (!folder) return folder.failure();
    if (!*folder) continue;
    folders[i] = std::move(**folder);
    auto listing = read_list(kLists[i], folders[i], seen);
    if (!listing) return listing.failure();
    sort_for_display(listing->cards, order.of(kLists[i]));
    if (cards.empty())
      cards = std::move(listing->cards);
    else
      std::move(listing->cards.begin(), listing->cards.end(), std::back_inserter(cards));
    unreadable[i] = std::move(listing->unreadable_ids);
    if (too_large) std::move(listing->too_large.begin(), listing->too_large.end(), std::back_inserter(*too_large));
  }
  settle_duplicates(cards, unreadable, folders, seen);
  drop_repeated_versions(cards, folders, seen);
  seen.end_listing();
  return cards;
}

Result<Saved> save_note(SeenVersions& seen, const std::string& id, const std::string& list,
                        const std::string& content, std::optional<std::uint32_t> base, Flush flush,
                        const ReplaceHooks& hooks) {
  if (auto checked = check_card_id(id); !checked) return checked.failure();
  if (auto checked = check_list(list); !checked) return checked.failure();
  auto folder = list_folder(list);
  if (!folder) return folder.failure();
  std::string_view other = other_list(list);
  auto other_folder = list_folder(other);
  if (!other_folder) return other_folder.failure();
  const fs::path path = *folder / card_file_name(id);
  const fs::path other_path = *other_folder / card_file_name(id);

  // A save never replaces a version it has not seen: what the write replaced
  // is looked at once it is out of the way, and another program's version is
  // kept as a card of its own.
  std::vector<std::pair<std::string_view, std::string>> kept;  // list, id of each kept version
  auto keep = [&](std::string_view in_list, const fs::path& in_folder, const Replaced& aside) -> Result<void> {
    auto copy = keep_other_version(in_folder, id, aside, content);
    if (!copy) return copy.failure();
    if (*copy && (*copy)->written) {
      seen.remember(in_folder / card_file_name((*copy)->id), (*copy)->version);
      kept.emplace_back(in_list, std::move((*copy)->id));
    }
    return {};
  };
  const bool here_before = file_exists(path);
  auto written = write_replacing(
      path, content, [&](const FileVersion& version) { return seen.page_has(path, version, base); }, flush, hooks);
  if (!written) return written.failure();
  seen.remember(path, written->version);
  if (written->replaced)
    if (auto copied = keep(list, *folder, *written->replaced); !copied) return copied.failure();

  // The other list's copy of the card goes, unless another program changed
  // it since: then it stays as a card of its own.
  bool in_other = false;
  if (file_exists(other_path)) {
    auto aside = move_aside(other_path);
    if (!aside) return aside.failure();
    if (*aside) {
      in_other = true;
      const bool was_seen = seen.page_has(other_path, (*aside)->version, base);
      seen.forget(other_path);
      if (was_seen) {
        ::unlink((*other_folder / (*aside)->name).c_str());
      } else if (auto copied = keep(other, *other_folder, **aside); !copied) {
        return copied.failure();
      }
      if (flush == Flush::to_disk)
        if (auto synced = sync_folder(*other_folder); !synced) return synced.failure();
    }
  }

  // The order changes only for a card that is new here or comes from the
  // other list, and for kept versions; an autosave of a card in its place
  // never reads it, however many cards there are.
  if (!here_before || in_other || !kept.empty()) {
    Order order = load_order();
    bool changed = std::erase(order.of(other), id) > 0;
    auto& own = order.of(list);
    if (std::find(own.begin(), own.end(), id) == own.end()) {
      order.put_first(list, id);
      changed = true;
    }
    for (const auto& [in_list, copy] : kept) order.put_first(in_list, copy);
    changed = changed || !kept.empty();
    if (changed)
      if (auto stored = save_order(order, flush); !stored) return stored.failure();
  }
  return Saved{.updated = modified_ms(written->version), .kept_other_version = !kept.empty()};
}

Result<Deleted> delete_note(SeenVersions& seen, const std::string& id, std::optional<std::uint32_t> base) {
  if (auto checked = check_card_id(id); !checked) return checked.failure();
  Deleted deleted;
  // The card's file in either list: a sync tool may have left it in both.
  for (std::string_view list : kLists) {
    auto folder = list_folder(list);
    if (!folder) return folder.failure();
    const fs::path path = *folder / card_file_name(id);
    if (!file_exists(path)) continue;
    auto trash = trash_folder();
    if (!trash) return trash.failure();
    // Once aside, what the file holds is ours alone to look at: a version
    // the page does not have (another program wrote it since the page last
    // had the card, or made the file anew after the page's listing) stays
    // as the card, which the page then shows again, rather than going to the
    // trash; as a card of its own when a file of the id is back meanwhile.
    // Without a base the deletion goes by id alone, and takes a file the
    // page never saw.
    const auto last_seen = seen.of(path);
    auto aside = move_aside(path);
    if (!aside) return aside.failure();
    if (!*aside) continue;
    const FileVersion& version = (*aside)->version;
    const bool keep = base ? !seen.page_has(path, version, base) : last_seen && *last_seen != version;
    seen.forget(path);
    const fs::path aside_path = *folder / (*aside)->name;
    if (keep) {
      auto back = os::rename_unless_exists(aside_path, path);
      if (!back) return back.failure();
      if (*back) {
        deleted.kept.emplace_back(std::string(list), id);
      } else {
        auto kept = keep_other_version(*folder, id, **aside, std::nullopt);
        if (!kept) return kept.failure();
        if (*kept && (*kept)->written) deleted.kept.emplace_back(std::string(list), std::move((*kept)->id));
      }
    } else if (deleted.trashed) {
      move_to_trash_keeping_others(aside_path, id);
    } else if (std::rename(aside_path.c_str(), (*trash / card_file_name(id)).c_str()) != 0) {
      const int error = errno;
      (void)os::rename_unless_exists(aside_path, path);
      return fail_errno(error);
    } else {
      deleted.trashed = true;
    }
    if (auto synced = sync_folders(*folder, *trash); !synced) return synced.failure();
  }
  Order order = load_order();
  order.remove_everywhere(id);
  for (const auto& [list, kept] : deleted.kept) order.put_first(list, kept);
  if (auto stored = save_order(order); !stored) return stored.failure();
  return deleted;
}

Result<Moved> move_note(SeenVersions& seen, const std::string& id, const std::string& list) {
  if (auto checked = check_card_id(id); !checked) return checked.failure();
  if (auto checked = check_list(list); !checked) return checked.failure();
  auto found = find_card(id);
  if (!found) return found.failure();
  if (!*found) return Moved{};
  Moved moved;
  if ((*found)->list != list) {
    auto target = list_folder(list);
    if (!target) return target.failure();
    auto renamed = move_into(seen, id, (*found)->path, *target);
    if (!renamed) return renamed.failure();
    moved.kept_other_version = *renamed;
    if (auto synced = sync_folders((*found)->path.parent_path(), *target); !synced) return synced.failure();
    // The file is the same one under another name: what the page saw of it still holds.
    seen.carry((*found)->path, *target / card_file_name(id));
  }
  Order order = load_order();
  order.remove_everywhere(id);
  order.put_first(list, id);
  if (auto stored = save_order(order); !stored) return stored.failure();
  return moved;
}

}  // namespace dp::notes
