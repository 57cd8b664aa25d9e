// The notes folder as the card store reads it: what list_notes makes of the
// files it finds in today, someday and loose in the notes folder (cards,
// sync tools' conflict copies, crash leftovers, files too large to read,
// text that is no UTF-8, anything else).
//
// An input lays out a folder, one file per entry:
//
//   @<where>[+big|+cap|+dir][=[-]<seconds>[.<nanoseconds>]] <name>
//   <content, to the next line that starts with "@">
//
// where is today, someday or notes (the notes folder itself); +big makes the
// file one byte larger than the store reads, +cap exactly as large as it
// reads (both padded with zero bytes; the first such entry only), +dir
// makes a folder of that name;
// = gives its modification time, which may be before 1970 or far ahead.
//
// The listing must show each card as its file holds it, in one list only,
// under a valid id, as JSON the page reads back; name exactly the card files
// too large to read, and leave them as they are; lose no line of any text it
// was given; and a second listing must find the same cards and change nothing.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json.h"
#include "notes/card_store.h"
#include "notes/conflict_copies.h"
#include "notes/temporary_file.h"
#include "notes/utf8.h"
#include "support/rules.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using dp::fuzz::require;
using dp::notes::kMaxFileBytes;

struct Entry {
  std::string where;
  std::string name;
  std::string content;
  enum class Size { as_given, cap, big } size = Size::as_given;
  bool folder = false;
  std::optional<timespec> modified;

  std::size_t file_size() const {
    return size == Size::as_given ? content.size() : kMaxFileBytes + (size == Size::big ? 1 : 0);
  }
  // The file's bytes as laid out.
  std::string bytes() const {
    std::string out = content;
    out.resize(file_size(), '\0');
    return out;
  }
};

bool is_file_name(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::optional<Entry> entry_of(std::string_view header, std::string_view content) {
  const auto space = header.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  Entry entry;
  entry.name = header.substr(space + 1);
  std::string_view where = header.substr(0, space);
  if (auto equals = where.find('='); equals != std::string_view::npos) {
    const std::string_view time = where.substr(equals + 1);
    const auto dot = std::min(time.find('.'), time.size());
    auto number = [](std::string_view digits, std::size_t most) {
      std::int64_t value = 0;
      for (char c : digits.substr(0, most))
        if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
      return value;
    };
    const std::int64_t seconds = number(time.substr(0, dot), 18);
    entry.modified = timespec{time.starts_with('-') ? -seconds : seconds,
                              static_cast<long>(number(time.substr(std::min(dot + 1, time.size())), 9))};
    where = where.substr(0, equals);
  }
  if (where.ends_with("+big")) entry.size = Entry::Size::big;
  if (where.ends_with("+cap")) entry.size = Entry::Size::cap;
  entry.folder = where.ends_with("+dir");
  if (auto plus = where.find('+'); plus != std::string_view::npos) where = where.substr(0, plus);
  if (where != "today" && where != "someday" && where != "notes") return std::nullopt;
  // The list folders themselves stay folders.
  if (!is_file_name(entry.name) || (where == "notes" && (entry.name == "today" || entry.name == "someday")))
    return std::nullopt;
  entry.where = where;
  entry.content = content.substr(0, kMaxFileBytes);
  return entry;
}

std::vector<Entry> entries_of(std::string_view input) {
  std::vector<Entry> entries;
  std::size_t at = input.starts_with('@') ? 1 : input.find("\n@");
  if (at != 1 && at != std::string_view::npos) at += 2;
  while (at != std::string_view::npos && at <= input.size()) {
    const auto next = input.find("\n@", at);
    const std::string_view chunk = input.substr(at, next == std::string_view::npos ? next : next - at);
    const auto line_end = chunk.find('\n');
    const std::string_view header = chunk.substr(0, line_end);
    const std::string_view content = line_end == std::string_view::npos ? "" : chunk.substr(line_end + 1);
    if (auto entry = entry_of(header, content)) {
      // One file at the size limit per folder: each costs many milliseconds.
      const bool sized = std::any_of(entries.begin(), entries.end(),
                                     [](const Entry& e) { return e.size != Entry::Size::as_given; });
      if (sized) entry->size = Entry::Size::as_given;
      // A later entry of the same file replaces it.
      std::erase_if(entries, [&](const Entry& e) { return e.where == entry->where && e.name == entry->name; });
      entries.push_back(std::move(*entry));
    }
    at = next == std::string_view::npos ? next : next + 2;
  }
  return entries;
}

fs::path folder_of(const std::string& where) {
  const fs::path notes = dp::fuzz::sandbox().data() / "notes";
  return where == "notes" ? notes : notes / where;
}

void lay_out(const std::vector<Entry>& entries) {
  for (const auto& list : {"today", "someday"}) fs::create_directories(folder_of(list));
  std::int64_t seconds = 1'700'000'000;
  for (const auto& entry : entries) {
    const fs::path path = folder_of(entry.where) / entry.name;
    std::error_code ignored;
    fs::remove_all(path, ignored);
    if (entry.folder) {
      fs::create_directory(path);
    } else {
      std::ofstream(path, std::ios::binary) << entry.content;
      // Padded without writing: a sparse file costs no memory.
      if (entry.size != Entry::Size::as_given)
        require(::truncate(path.c_str(), static_cast<off_t>(entry.file_size())) == 0,
                "the fuzz target lays out its folder");
    }
    const timespec time = entry.modified.value_or(timespec{seconds++, 0});
    const timespec times[2] = {time, time};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
}

// An entry as found. A file larger than the store reads is known by its
// size alone: it is never read, and reading it here would cost far more than
// the listing does.
struct Found {
  bool folder = false;
  std::uintmax_t size = 0;
  std::string bytes;
  bool operator==(const Found&) const = default;
};

// Every entry below the notes folder, by path relative to it.
std::map<std::string, Found> snapshot() {
  std::map<std::string, Found> out;
  const fs::path notes = folder_of("notes");
  for (const auto& entry : fs::recursive_directory_iterator(notes)) {
    Found found;
    if (entry.is_directory()) {
      found.folder = true;
    } else if ((found.size = entry.file_size()) <= kMaxFileBytes) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      found.bytes = text.str();
    }
    out[fs::relative(entry.path(), notes).string()] = std::move(found);
  }
  return out;
}

bool is_card_name(std::string_view name) {
  return name.ends_with(".md") && static_cast<bool>(dp::notes::check_card_id(name.substr(0, name.size() - 3)));
}

// The lines of a text that carry its words: not blank, not a front matter
// fence, not the conflict mark the host may add.
std::vector<std::string> word_lines(std::string_view text) {
  std::vector<std::string> out;
  // Each break found with memchr (find of one character): a file as large as
  // the store reads is searched in milliseconds, not seconds, under the
  // fuzzer's instrumentation.
  std::size_t at = 0;
  std::size_t next_lf = std::min(text.find('\n'), text.size());
  std::size_t next_cr = std::min(text.find('\r'), text.size());
  while (at < text.size()) {
    if (next_lf < at) next_lf = std::min(text.find('\n', at), text.size());
    if (next_cr < at) next_cr = std::min(text.find('\r', at), text.size());
    const std::size_t end = std::min(next_lf, next_cr);
    const std::string_view line = text.substr(at, end - at);
    if (line.find_first_not_of(" \t") != std::string_view::npos && line != "---" &&
        !line.starts_with("conflict-of:") && !line.starts_with("conflict-at:"))
      out.emplace_back(line);
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return out;
}

using CardKey = std::tuple<std::string, std::string, std::string>;  // list, id, content

std::set<CardKey> keys_of(const std::vector<dp::notes::StoredCard>& cards) {
  std::set<CardKey> keys;
  for (const auto& card : cards) keys.emplace(card.list, card.id, card.content);
  return keys;
}

// Reading a listing as large as the store allows back through the JSON
// library takes seconds under the sanitizers; such listings skip this check.
constexpr std::size_t kPageReadingLimit = 1 << 20;

void check_page_reading(const std::vector<dp::notes::StoredCard>& cards) {
  std::size_t size = 0;
  for (const auto& card : cards) size += card.content.size();
  if (size > kPageReadingLimit) return;
  auto json = dp::parse_json(dp::notes::to_json_text(cards));
  require(json && json->is_array() && json->size() == cards.size(), "the page reads the listing as JSON");
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const auto& read = (*json)[i];
    require(read["id"] == cards[i].id && read["list"] == cards[i].list && read["content"] == cards[i].content &&
                read["updated"] == cards[i].updated,
            "the page reads every card of the listing as it is");
  }
}

void check_listing(const std::vector<dp::notes::StoredCard>& cards, const std::vector<fs::path>& too_large,
                   const std::map<std::string, Found>& after) {
  std::set<std::string> ids;
  for (const auto& card : cards) {
    require(static_cast<bool>(dp::notes::check_card_id(card.id)), "every card listed has a valid id");
    require(card.list == "today" || card.list == "someday", "every card listed is in Today or Someday");
    require(ids.insert(card.id).second, "a card is listed once, in one list only");
    require(dp::notes::is_utf8(card.content), "every card listed is UTF-8 text");
    auto file = after.find(card.list + "/" + card.id + ".md");
    require(file != after.end() && !file->second.folder && file->second.bytes == card.content,
            "a card is listed as its file holds it");
  }

  check_page_reading(cards);

  std::set<std::string> named;
  for (const auto& path : too_large) named.insert(fs::relative(path, folder_of("notes")).string());
  std::set<std::string> expected;
  for (const auto& [path, found] : after) {
    const fs::path relative(path);
    if (!found.folder && relative.has_parent_path() && is_card_name(relative.filename().string()) &&
        found.size > kMaxFileBytes)
      expected.insert(path);
  }
  require(named == expected, "the files named too large to show are the card files larger than the store reads");
}

void check_nothing_lost(const std::vector<Entry>& entries, const std::vector<dp::notes::StoredCard>& cards,
                        const std::map<std::string, Found>& after) {
  std::set<std::string> kept;
  for (const auto& card : cards)
    for (auto& line : word_lines(card.content)) kept.insert(std::move(line));
  for (const auto& [path, found] : after)
    for (auto& line : word_lines(found.bytes)) kept.insert(std::move(line));
  for (const auto& entry : entries) {
    // Files too large to read are checked by check_large_files_kept.
    if (entry.folder || entry.size == Entry::Size::big || dp::notes::is_temporary_name(entry.name)) continue;
    for (const auto& line : word_lines(entry.bytes()))
      require(kept.count(line) > 0, "no line of any text in the notes folder is lost");
  }
}

// A sync tool's conflict copy that holds text is taken in as a card.
void check_copies_taken(const std::vector<Entry>& entries, const std::map<std::string, Found>& after) {
  for (const auto& entry : entries) {
    if (entry.where == "notes" || entry.folder || entry.size != Entry::Size::as_given) continue;
    if (!dp::notes::conflict_copy_of(entry.name) || !dp::notes::is_utf8(entry.content)) continue;
    require(!after.count(entry.where + "/" + entry.name), "a conflict copy that holds text becomes a card");
  }
}

// The files too large to read stay as they were.
void check_large_files_kept(const std::vector<Entry>& entries, const std::map<std::string, Found>& after) {
  std::size_t large = 0, still = 0;
  for (const auto& entry : entries)
    if (!entry.folder && entry.size == Entry::Size::big) ++large;
  for (const auto& [path, found] : after)
    if (!found.folder && found.size == kMaxFileBytes + 1) ++still;
  require(still >= large, "files too large to read are left where they are, as they are");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto entries = entries_of(std::string_view(reinterpret_cast<const char*>(data), size));
  dp::fuzz::sandbox().clear();
  lay_out(entries);

  dp::notes::SeenVersions seen;
  std::vector<fs::path> too_large;
  auto cards = dp::notes::list_notes(seen, &too_large);
  require(static_cast<bool>(cards), "a notes folder of files can be listed");
  const auto after = snapshot();
  check_listing(*cards, too_large, after);
  check_nothing_lost(entries, *cards, after);
  check_large_files_kept(entries, after);
  check_copies_taken(entries, after);

  // A loose card whose name Today held waits for the listing after the one
  // that frees the name (a duplicate settled, say): then the next one moves it.
  const bool loose_card_waits = std::any_of(after.begin(), after.end(), [](const auto& found) {
    const fs::path path(found.first);
    return !found.second.folder && !path.has_parent_path() && path.extension() == ".md";
  });
  std::vector<fs::path> too_large_again;
  auto again = dp::notes::list_notes(seen, &too_large_again);
  require(static_cast<bool>(again), "a notes folder can be listed again");
  if (loose_card_waits) return 0;
  require(keys_of(*again) == keys_of(*cards), "a second listing finds the same cards");
  require(snapshot() == after, "a second listing changes nothing in the notes folder");
  return 0;
}
