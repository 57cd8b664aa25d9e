#include "lib/lifecycle.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "app_config.h"
#include "settings/app.h"
#include "lib/folder_lock.h"
#include "lib/menus.h"
#include "lib/notes_watch.h"
#include "lib/quick_note.h"
#include "lib/shortcut.h"
#include "panel/placement.h"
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
      .launched_again = [&app](const std::vector<std::string>& arguments) {
        return on_launched_again(app, arguments);
      },
      .quit_requested = [&app] { request_quit(app, false); },
      .text_scale_changed =
          [&app](double scale) {
            if (app.state) panel::text_scale_changed(app, scale);
          },
      .screen_reader_changed = [&app](bool running) { app.platform.emit("screen-reader", running); },
      .monitors_changed =
          [&app] {
            if (app.state) panel::replace_panel(app);
          },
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

Result<void> start_up(App& app, const Invocation& invocation) {
  Platform& platform = app.platform;
  // Before any file is read: a second copy on the same notes would overwrite
  // the first one's saves.
  auto lock = lock_notes_folder();
  if (lock && !*lock) {
    std::string text = already_running_text();
    std::fprintf(stderr, "%s\n", text.c_str());
    platform.show_message(DialogStyle::error, std::string(config::product_name), text);
    platform.exit(1);
    return {};
  }
  // A lock file that cannot be made (a read-only folder) stops nothing else:
  // the notes are then as unprotected as they were before locking existed.
  if (lock) app.folder_lock = std::move(*lock);
  platform.set_handlers(handlers_for(app));

  platform.set_accessory_policy();
  settings::Settings loaded = settings::load_settings();
  register_stored_shortcut(app, loaded.shortcut);
  app.state = std::make_unique<AppState>(loaded);
  if (auto scale = platform.text_scale()) panel::take_text_scale(app, *scale);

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
  if (invocation.action == LaunchAction::hide) return {};
  panel::show_panel(app);
  return {};
}

Result<void> on_launched_again(App& app, const std::vector<std::string>& arguments) {
  auto invocation = parse_command_line(arguments);
  if (!invocation) return invocation.failure();
  switch (invocation->action) {
    case LaunchAction::start:
    case LaunchAction::show:
      panel::show_panel(app);
      return {};
    case LaunchAction::toggle:
      // What the global shortcut does, for desktops whose own keyboard
      // settings run the program instead.
      panel::shortcut_toggle(app);
      return {};
    case LaunchAction::hide:
      panel::begin_hide(app);
      return {};
    case LaunchAction::add_note:
      return add_quick_note(app, invocation->text);
    case LaunchAction::help:
    case LaunchAction::version:
      return {};  // answered by the launching copy itself
  }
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
