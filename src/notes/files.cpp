// Placeholder bodies: this module is being written; every command answers "not available yet".
#include "notes/files.h"

namespace dp::notes {
Result<std::filesystem::path> app_data_folder() { return fail("not available yet"); }
Result<void> write_atomically(const std::filesystem::path&, std::string_view) { return fail("not available yet"); }
std::uint64_t modified_ms(const std::filesystem::path&) { return 0; }
}  // namespace dp::notes
