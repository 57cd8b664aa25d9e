#include "lib/lifecycle.h"

#include <chrono>
#include <string>

#include "settings/app.h"
#include "lib/menus.h"
#include "lib/notes_watch.h"
#include "lib/shortcut.h"
#include "panel/pointer.h"
#include "panel/visibility.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "updates/update_flow.h"

namespace dp {

namespace {

constexpr std::chrono::milliseconds quit_safety_net{1500};

PlatformHandlers handlers_for(App& app) {
  return PlatformHandlers{
      .menu_chosen = [&app](std::string_view id) { on_menu_event(app, id); },
      .hotkey =
          [&app](KeyState state) {
            if (state == KeyState::pressed) panel::shortcut_toggle(app);
          },
      .status_item_clicked = [&app] { panel::toggle_panel(app); },
      .panel_close_requested = [&app] { panel::begin_hide(app); },
      .second_instance = [&app] { panel::show_panel(app); },
      .quit_requested = [&app] { request_quit(app, false); },
  };
}

// Ends the run: a relaunch when an update asked for one, else exit code 0.
void end_run(App& app) {
  if (app.restart_after_quit.load())
    app.platform.relaunch();
  else
    app.platform.exit(0);
}

}  // namespace

Result<void> start_up(App& app) {
  Platform& platform = app.platform;
  platform.set_handlers(handlers_for(app));

  platform.set_accessory_policy();
  settings::Settings loaded = settings::load_settings();
  register_stored_shortcut(app, loaded.shortcut);
  app.state = std::make_unique<AppState>(loaded);

  // The status item with its menu, the show/hide item first. A menu service
  // that cannot take the accelerator gets the item without one.
  auto created = platform.create_status_item(build_status_menu(true, loaded.shortcut));
  if (!created) created = platform.create_status_item(build_status_menu(true, std::nullopt));
  if (!created) return fail("could not create the status item: " + created.error());

  // The panel's place among workspaces and window lists is fixed by the
  // window's own hints when the shell makes it.
  if (platform.has_panel()) settings::apply_theme(platform, loaded.theme);
  platform.allow_cursor_in_background();
  panel::start_pointer_watcher(app);
  start_notes_watch(app);
  updates::start_background_checker(app, [&app] { quit_and_relaunch(app); });
  panel::show_panel(app);
  return {};
}

void request_quit(App& app, bool restart) {
  if (restart) app.restart_after_quit.store(true);
  app.platform.emit("quit-requested", nullptr);
  // The page saves and then calls quit; a page that never answers does not
  // keep the program alive. A page that asks the user first disarms it.
  auto generation = app.quit_generation.load();
  app.platform.post_delayed(quit_safety_net, [&app, generation] {
    if (app.quit_generation.load() == generation) end_run(app);
  });
}

void quit_and_relaunch(App& app) {
  app.platform.post_to_main([&app] { request_quit(app, true); });
}

void quit(App& app) { end_run(app); }

bool confirm_quit(App& app, std::string_view error) {
  ++app.quit_generation;
  std::string text = "Some changes could not be saved (" + std::string(error) +
                     "). If you quit now, they are lost. If you stay, they are saved as soon as writing works again.";
  return app.platform.ask("Quit without saving?", text, "Quit Anyway", "Stay");
}

void set_open_tasks(App& app, std::uint32_t count) {
  app.platform.set_status_title(count > 0 ? std::to_string(count) : std::string());
}

}  // namespace dp
