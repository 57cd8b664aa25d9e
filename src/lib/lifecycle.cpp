// Placeholder bodies: this module is being written; every command answers "not available yet".
#include "lib/lifecycle.h"

namespace dp {
Result<void> start_up(App&) { return fail("not available yet"); }
void request_quit(App&, bool) {}
void quit(App&) {}
void set_open_tasks(App&, std::uint32_t) {}
}  // namespace dp
