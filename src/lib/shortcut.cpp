/*
 * Keeps the platform's global hotkey in step with the stored shortcut setting. Each change first
 * unregisters all hotkeys and then registers the wanted one. If that fails, it tries to register
 * the earlier shortcut again and returns the error before the settings are touched. set_shortcut
 * and reset_settings also update the toggle accelerator.
 */
#include "lib/shortcut.h"

#include <cstdio>

#include "settings/app.h"
#include "panel/placement.h"
#include "platform/platform.h"

namespace dp {

void register_stored_shortcut(App& app, const std::string& shortcut) {
  auto registered = app.platform.register_hotkey(shortcut);
  // A failure here is only logged, so start-up goes on without a hotkey.
  if (!registered)
    std::fprintf(stderr, "could not register shortcut %s: %s\n", shortcut.c_str(), registered.error().c_str());
}

Result<settings::Settings> set_shortcut(App& app, const std::string& shortcut) {
  // The previous shortcut is read before unregistering so it can be restored.
  auto previous = app.state->settings.get().shortcut;
  app.platform.unregister_hotkeys();
  if (auto registered = app.platform.register_hotkey(shortcut); !registered) {
    (void)app.platform.register_hotkey(previous);  // keep the old one working if we can
    return registered.failure();
  }
  app.platform.set_toggle_accelerator(shortcut);
  // The new shortcut is written and saved inside settings.with, and the updated settings are
  // returned.
  return app.state->settings.with([&](settings::Settings& current) -> Result<settings::Settings> {
    current.shortcut = shortcut;
    if (auto saved = settings::save_settings(current); !saved) return saved.failure();
    return current;
  });
}

Result<void> suspend_shortcut(App& app, bool suspend) {
  app.platform.unregister_hotkeys();
  if (suspend) return {};
  // Resuming registers the stored shortcut again and passes on its result.
  return app.platform.register_hotkey(app.state->settings.get().shortcut);
}

Result<settings::Settings> reset_settings(App& app) {
  app.platform.unregister_hotkeys();
  if (auto registered = app.platform.register_hotkey(settings::default_shortcut); !registered) {
    // Restores whatever shortcut the settings still hold.
    app.state->settings.with([&](const settings::Settings& current) {
      (void)app.platform.register_hotkey(current.shortcut);
    });
    return registered.failure();
  }
  app.platform.set_toggle_accelerator(settings::default_shortcut);
  // Copied before the reset so the old zoom and offset can still be compared afterwards.
  const settings::Settings before = app.state->settings.get();
  auto reset = settings::reset_to_defaults(app);
  // The zoom returns at once; the panel stays where it stood (the page
  // brings it home with a movement of its own).
  if (before.zoom != settings::Settings{}.zoom) panel::replace_panel(app, before.offsetX);
  return reset;
}

}  // namespace dp
