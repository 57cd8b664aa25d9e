// Cards as Markdown files: notes/today, notes/someday and the trash.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "notes/files.h"
#include "notes/seen_versions.h"

namespace dp::notes {

struct StoredCard {
  std::string id;
  std::string list;
  std::string content;
  std::uint64_t updated = 0;

  bool operator==(const StoredCard&) const = default;
};

// The list_notes answer as the JSON text the page receives: an array of
// {"id", "list", "content", "updated"} objects, written straight from the
// cards with one escaping pass and no intermediate JSON values.
std::string to_json_text(const std::vector<StoredCard>& cards);

Result<std::filesystem::path> notes_folder();
Result<std::filesystem::path> list_folder(std::string_view list);
Result<std::filesystem::path> trash_folder();

// "invalid note id: {}" unless the id is 1 to 64 of A-Z a-z 0-9 "-".
Result<void> check_card_id(std::string_view id);
// "unknown list: {}" unless the list is exactly "today" or "someday".
Result<void> check_list(std::string_view list);

// The file of the card with this id in whichever list holds it; "no note
// with id: {}" when neither does.
Result<std::filesystem::path> card_path(std::string_view id);

// What a save did.
struct Saved {
  std::uint64_t updated = 0;  // the saved file's modification time in milliseconds
  // Another program had changed the file since the page last received it or
  // the host last wrote it; its text was first kept as a new card.
  bool kept_other_version = false;
};

// Commands. `seen` is the host's memory of the card files the page has
// received or the host has written; each command keeps it up to date.
// list_notes leaves card files too large to read (kMaxFileBytes) where they
// are and, when asked, names them in too_large.
Result<std::vector<StoredCard>> list_notes(SeenVersions& seen,
                                           std::vector<std::filesystem::path>* too_large = nullptr);
// `base`, when given, is the stamp (text_stamp) of the card's text as the
// page last had it: a version the page was listed but had not taken when it
// wrote this one is another program's, and kept. `hooks` are for tests only.
Result<Saved> save_note(SeenVersions& seen, const std::string& id, const std::string& list,
                        const std::string& content, std::optional<std::uint32_t> base = std::nullopt,
                        Flush flush = Flush::to_disk, const ReplaceHooks& hooks = {});
// What a deletion did: the card's file went to the trash, unless it holds a
// version the page does not have (`base` as for save_note; without it, one
// changed since the page was given it); then that version stays, as the
// card (`kept`: the list and id of each card that stays).
struct Deleted {
  std::vector<std::pair<std::string, std::string>> kept;
  bool trashed = false;
};
Result<Deleted> delete_note(SeenVersions& seen, const std::string& id, std::optional<std::uint32_t> base = std::nullopt);
// What a move did: a file of the card's id that a sync tool had put in the
// other list stays as another version of the card (`kept_other_version`).
struct Moved {
  bool kept_other_version = false;
};
Result<Moved> move_note(SeenVersions& seen, const std::string& id, const std::string& list);

}  // namespace dp::notes
