// Placeholder bodies: this module is being written; every command answers "not available yet".
#include "notes/card_store.h"

namespace dp::notes {
Json to_json(const StoredCard& card) {
  return Json{{"id", card.id}, {"list", card.list}, {"content", card.content}, {"updated", card.updated}};
}
Result<std::filesystem::path> notes_folder() { return fail("not available yet"); }
Result<std::filesystem::path> list_folder(std::string_view) { return fail("not available yet"); }
Result<void> check_card_id(std::string_view) { return fail("not available yet"); }
Result<void> check_list(std::string_view) { return fail("not available yet"); }
Result<std::vector<StoredCard>> list_notes() { return fail("not available yet"); }
Result<std::uint64_t> save_note(const std::string&, const std::string&, const std::string&) { return fail("not available yet"); }
Result<void> delete_note(const std::string&) { return fail("not available yet"); }
Result<void> move_note(const std::string&, const std::string&) { return fail("not available yet"); }
}  // namespace dp::notes
