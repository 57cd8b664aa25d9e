// Placeholder bodies: this module is being written; every command answers "not available yet".
#include "updates/update_flow.h"

namespace dp::updates {
void start_background_checker(App&) {}
void start_manual_check(App&) {}
}  // namespace dp::updates
