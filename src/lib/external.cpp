// Placeholder bodies: this module is being written; every command answers "not available yet".
#include "lib/external.h"

namespace dp {
Result<void> copy_text(const std::string&) { return fail("not available yet"); }
Result<void> open_url(const std::string&) { return fail("not available yet"); }
Result<void> open_notes_folder() { return fail("not available yet"); }
}  // namespace dp
