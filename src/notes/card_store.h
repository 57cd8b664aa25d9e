// Cards as Markdown files: notes/today, notes/someday and the trash.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "notes/files.h"

namespace dp::notes {

struct StoredCard {
  std::string id;
  std::string list;
  std::string content;
  std::uint64_t updated = 0;

  bool operator==(const StoredCard&) const = default;
};

// A stored card as the page receives it. Pass an rvalue to move the texts
// into the answer rather than copy them.
Json to_json(StoredCard card);
// The list_notes answer: the cards as one array, their texts moved in.
Json to_json(std::vector<StoredCard> cards);

Result<std::filesystem::path> notes_folder();
Result<std::filesystem::path> list_folder(std::string_view list);
Result<std::filesystem::path> trash_folder();

// "invalid note id: {}" unless the id is 1 to 64 of A-Z a-z 0-9 "-".
Result<void> check_card_id(std::string_view id);
// "unknown list: {}" unless the list is exactly "today" or "someday".
Result<void> check_list(std::string_view list);

// Commands. list_notes leaves card files too large to read (kMaxFileBytes)
// where they are and, when asked, names them in too_large.
Result<std::vector<StoredCard>> list_notes(std::vector<std::filesystem::path>* too_large = nullptr);
Result<std::uint64_t> save_note(const std::string& id, const std::string& list, const std::string& content,
                                Flush flush = Flush::to_disk);
Result<void> delete_note(const std::string& id);
Result<void> move_note(const std::string& id, const std::string& list);

}  // namespace dp::notes
