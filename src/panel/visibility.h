// Showing and hiding the panel, with the page's hide animation in between.
#pragma once

namespace dp {
struct App;
}

namespace dp::panel {

void show_panel(App& app);
void begin_hide(App& app);     // command hide_panel
void complete_hide(App& app);  // command finish_hide, and the fallback
void toggle_panel(App& app);   // status item click, menu item `toggle`
void shortcut_toggle(App& app);

}  // namespace dp::panel
