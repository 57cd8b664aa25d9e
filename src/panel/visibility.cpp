#include "panel/visibility.h"

#include <algorithm>
#include <chrono>

#include "settings/app.h"
#include "panel/placement.h"

namespace dp::panel {

namespace {

constexpr std::chrono::milliseconds hide_fallback{500};

}  // namespace

void show_panel(App& app) {
  Platform& platform = app.platform;
  if (!platform.has_panel()) return;
  if (auto monitor = choose_monitor(platform)) {
    const double stored = app.state->settings.get().offsetX;
    place_panel(app, *monitor, std::clamp(stored, 0.0, max_offset(*monitor)));
  }
  const bool already = platform.panel_visible().value_or(false) && !app.state->hiding.load();
  // Cancels a hide in progress: its fallback finds another generation and a
  // late finish_hide finds nothing hiding.
  app.state->hiding.store(false);
  ++app.state->hide_generation;
  platform.show_panel_window();
  platform.focus_panel_window();
  app.state->panel_on_screen.open();
  if (!already) platform.emit("panel-shown", nullptr);
}

void begin_hide(App& app) {
  Platform& platform = app.platform;
  if (!platform.has_panel()) return;
  auto visible = platform.panel_visible();
  if (!visible || !*visible) return;
  if (app.state->hiding.exchange(true)) return;
  const std::uint64_t generation = ++app.state->hide_generation;
  platform.emit("panel-hiding", nullptr);
  // The page answers with finish_hide at the end of its animation; this
  // completes the hide if it never does.
  platform.post_delayed(hide_fallback, [&app, generation] {
    if (app.state->hide_generation.load() == generation) complete_hide(app);
  });
}

void complete_hide(App& app) {
  Platform& platform = app.platform;
  if (!platform.has_panel()) return;
  if (!app.state->hiding.exchange(false)) return;
  platform.hide_panel_window();
  app.state->panel_on_screen.close();
  platform.emit("panel-hidden", nullptr);
}

void toggle_panel(App& app) {
  if (!app.platform.has_panel()) return;
  auto visible = app.platform.panel_visible();
  if (visible && *visible && !app.state->hiding.load())
    begin_hide(app);
  else
    show_panel(app);
}

void shortcut_toggle(App& app) {
  if (!app.platform.has_panel()) return;
  auto visible = app.platform.panel_visible();
  if (!visible || !*visible || app.state->hiding.load()) return show_panel(app);
  // A visible panel behind another program comes to the front first.
  auto key = app.platform.panel_is_key();
  if (key && *key)
    begin_hide(app);
  else
    show_panel(app);
}

}  // namespace dp::panel
