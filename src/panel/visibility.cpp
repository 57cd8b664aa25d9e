// Placeholder bodies: this module is being written; every command answers "not available yet".
#include "panel/visibility.h"

namespace dp::panel {
void show_panel(App&) {}
void begin_hide(App&) {}
void complete_hide(App&) {}
void toggle_panel(App&) {}
void shortcut_toggle(App&) {}
}  // namespace dp::panel
