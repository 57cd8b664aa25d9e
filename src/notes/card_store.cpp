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
#include "notes/conflict_copies.h"
#include "notes/order_file.h"
#include "notes/temporary_file.h"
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

// Renames a card file to a fresh id in the same folder, its content and
// time untouched, and answers the new id.
Result<std::string> rename_to_fresh_id(const fs::path& folder, const fs::path& file) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::string id = fresh_card_id();
    auto renamed = os::rename_unless_exists(file, folder / card_file_name(id));
    if (!renamed) return renamed.failure();
    if (*renamed) return id;
  }
  return fail_errno(EEXIST);
}

// A list folder as read: its cards in listing order, the ids of the files
// named like cards that could not be read as text, and the card files too
// large to read (left alone).
struct Listing {
  std::vector<StoredCard> cards;
  std::vector<std::string> unreadable_ids;
  std::vector<fs::path> too_large;
};

// Reads a list folder and remembers the version of every card read. A sync
// tool's conflict copy becomes a card of its own under a fresh id.
Result<Listing> read_list(std::string_view list, const fs::path& path, SeenVersions& seen) {
  auto folder = Folder::open(path);
  if (!folder) return folder.failure();
  auto names = folder->entry_names();
  if (!names) return names.failure();
  Listing listing;
  listing.cards.reserve(names->size());
  for (auto& name : *names) {
    if (!card_id_of(name)) {
      // Only card commands write here, one at a time: a temporary file seen
      // between them was left by a crash.
      if (is_temporary_name(name)) folder->remove(name);
      if (!is_conflict_copy(name)) continue;
      auto adopted = rename_to_fresh_id(path, path / name);
      if (!adopted) continue;
      name = card_file_name(*adopted);
    }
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
    seen.remember(path / card_file_name(id), file->version);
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
    (void)os::rename_unless_exists(path, today / name);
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
    if (!moved || *moved) return;
  }
}

// A card id may lie in both list folders, when another program or a sync
// tool put it there. The newest copy is kept (the today copy on a tie) and
// the other file goes to the trash; so does a copy that cannot be read.
void drop_duplicates(std::vector<StoredCard>& cards, const std::array<std::vector<std::string>, 2>& unreadable,
                     const std::array<fs::path, 2>& folders, SeenVersions& seen) {
  // The set's nodes come from one arena, as every id of the today list passes through it.
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::unordered_set<std::string_view> in_today(&arena);
  in_today.reserve(cards.size() + unreadable[0].size());
  in_today.insert(unreadable[0].begin(), unreadable[0].end());
  std::vector<std::string_view> in_someday(unreadable[1].begin(), unreadable[1].end());
  for (const auto& card : cards) {
    if (card.list == kLists[0])
      in_today.insert(card.id);
    else
      in_someday.push_back(card.id);
  }
  std::unordered_map<std::string_view, std::uint64_t> newest;
  for (std::string_view id : in_someday)
    if (in_today.contains(id)) newest.emplace(id, 0);
  if (newest.empty()) return;

  for (const auto& card : cards)
    if (auto found = newest.find(card.id); found != newest.end()) found->second = std::max(found->second, card.updated);

  std::unordered_set<std::string_view> kept;
  std::vector<bool> drop(cards.size(), false);
  std::vector<std::pair<std::string, std::size_t>> losers;  // id, index of the folder to clear
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const auto& card = cards[i];
    auto found = newest.find(card.id);
    if (found == newest.end()) continue;
    if (card.updated == found->second && kept.insert(card.id).second) {
      losers.emplace_back(card.id, card.list == kLists[0] ? 1 : 0);
    } else {
      drop[i] = true;
    }
  }
  for (const auto& [id, folder] : losers) {
    fs::path loser = folders[folder] / card_file_name(id);
    move_to_trash_keeping_others(loser, id);
    seen.forget(loser);
  }

  std::vector<StoredCard> remaining;
  remaining.reserve(cards.size());
  for (std::size_t i = 0; i < cards.size(); ++i)
    if (!drop[i]) remaining.push_back(std::move(cards[i]));
  cards = std::move(remaining);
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
  auto notes = notes_folder();
  if (!notes) return notes.failure();
  auto today = list_folder(kLists[0]);
  if (!today) return today.failure();
  if (auto adopted = adopt_loose_cards(*notes, *today); !adopted) return adopted.failure();

  // From now on the page holds what this listing gives it, and nothing else.
  seen.forget_all();
  Order order = load_order();
  std::array<fs::path, 2> folders;
  std::array<std::vector<std::string>, 2> unreadable;
  std::vector<StoredCard> cards;
  for (std::size_t i = 0; i < kLists.size(); ++i) {
    auto folder = list_folder(kLists[i]);
    if (!folder) return folder.failure();
    folders[i] = std::move(*folder);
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
  drop_duplicates(cards, unreadable, folders, seen);
  return cards;
}

Result<Saved> save_note(SeenVersions& seen, const std::string& id, const std::string& list,
                        const std::string& content, Flush flush) {
  if (auto checked = check_card_id(id); !checked) return checked.failure();
  if (auto checked = check_list(list); !checked) return checked.failure();
  auto folder = list_folder(list);
  if (!folder) return folder.failure();
  std::string_view other = other_list(list);
  auto other_folder = list_folder(other);
  if (!other_folder) return other_folder.failure();
  const fs::path path = *folder / card_file_name(id);
  const fs::path other_path = *other_folder / card_file_name(id);

  // A save never overwrites a change it has not seen: another program's
  // version is kept as a new card first. A file that is gone is written anew.
  std::vector<std::pair<std::string_view, std::string>> kept;  // list, id of each kept version
  auto keep_if_changed = [&](std::string_view in_list, const fs::path& in_folder, const fs::path& file,
                             const std::optional<FileVersion>& on_disk) -> Result<bool> {
    auto last_seen = seen.of(file);
    if (!on_disk || !last_seen || *last_seen == *on_disk) return false;
    auto copy = rename_to_fresh_id(in_folder, file);
    if (!copy) return copy.failure();
    seen.remember(in_folder / card_file_name(*copy), *on_disk);
    seen.forget(file);
    kept.emplace_back(in_list, std::move(*copy));
    return true;
  };
  const auto before = current_version(path);
  auto kept_here = keep_if_changed(list, *folder, path, before);
  if (!kept_here) return kept_here.failure();

  if (auto written = write_atomically(path, content, flush); !written) return written.failure();
  seen.remember_current(path);

  // The other list's copy of the card goes, unless another program changed
  // it since: then it stays as a card of its own.
  const auto in_other = current_version(other_path);
  if (in_other) {
    auto kept_there = keep_if_changed(other, *other_folder, other_path, in_other);
    if (!kept_there) return kept_there.failure();
    if (!*kept_there) ::unlink(other_path.c_str());
    seen.forget(other_path);
  }

  // The order changes only for a card that is new here or comes from the
  // other list, and for kept versions; an autosave of a card in its place
  // never reads it, however many cards there are.
  if (!before || in_other || !kept.empty()) {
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
  auto written = seen.of(path);
  return Saved{.updated = written ? modified_ms(*written) : 0, .kept_other_version = !kept.empty()};
}

Result<void> delete_note(SeenVersions& seen, const std::string& id) {
  if (auto checked = check_card_id(id); !checked) return checked;
  auto found = find_card(id);
  if (!found) return found.failure();
  if (*found) {
    auto trash = trash_folder();
    if (!trash) return trash.failure();
    if (std::rename((*found)->path.c_str(), (*trash / card_file_name(id)).c_str()) != 0) return fail_errno();
    if (auto synced = sync_folders((*found)->path.parent_path(), *trash); !synced) return synced;
    seen.forget((*found)->path);
  }
  Order order = load_order();
  order.remove_everywhere(id);
  return save_order(order);
}

Result<void> move_note(SeenVersions& seen, const std::string& id, const std::string& list) {
  if (auto checked = check_card_id(id); !checked) return checked;
  if (auto checked = check_list(list); !checked) return checked;
  auto found = find_card(id);
  if (!found) return found.failure();
  if (!*found) return {};
  if ((*found)->list != list) {
    auto target = list_folder(list);
    if (!target) return target.failure();
    fs::path moved = *target / card_file_name(id);
    if (std::rename((*found)->path.c_str(), moved.c_str()) != 0) return fail_errno();
    if (auto synced = sync_folders((*found)->path.parent_path(), *target); !synced) return synced;
    // The file is the same one under another name: what the page saw of it still holds.
    if (auto last_seen = seen.of((*found)->path)) seen.remember(moved, *last_seen);
    seen.forget((*found)->path);
  }
  Order order = load_order();
  order.remove_everywhere(id);
  order.put_first(list, id);
  return save_order(order);
}

}  // namespace dp::notes
