/*
 * Builds the status, bar and link menus and acts on the item ids they carry. on_menu_event matches
 * the id exactly against the status items and forwards link ids to the page as the "link-menu"
 * event. The bar menu is the status menu without the toggle item, shown as a popup.
 */
#include "lib/menus.h"

#include "app_config.h"
#include "settings/app.h"
#include "lib/lifecycle.h"
#include "lib/process.h"
#include "panel/visibility.h"
#include "platform/os.h"
#include "updates/update_flow.h"

namespace dp {

namespace {

// An item with an empty id; on_menu_event matches no branch for it, so choosing it does nothing.
MenuItem separator() { return {}; }

}  // namespace

Menu build_status_menu(bool include_toggle, std::optional<std::string> toggle_accelerator) {
  Menu menu;
  if (include_toggle) {
    // The accelerator may be nothing; start_up retries with none when the menu service refuses it.
    menu.push_back({"toggle", std::string(config::product_name), std::move(toggle_accelerator)});
    menu.push_back(separator());
  }
  // The keys the hints name are the page's own, which are Command on macOS
  // and Control everywhere else.
  menu.push_back({"settings", "Settings\u2026", "CmdOrCtrl+,"});
  menu.push_back({"updates", "Check for Updates\u2026", std::nullopt});
  menu.push_back(separator());
  menu.push_back({"about", "About", std::nullopt});
  menu.push_back({"feedback", "Give Feedback\u2026", std::nullopt});
  menu.push_back(separator());
  menu.push_back({"quit", "Quit", "CmdOrCtrl+Q"});
  return menu;
}

Menu build_link_menu() {
  return {
      {"link-open", "Open Link", std::nullopt},
      {"link-copy", "Copy Link", std::nullopt},
      separator(),
      {"link-remove", "Remove Link", std::nullopt},
  };
}

void on_menu_event(App& app, std::string_view id) {
  if (id == "quit") {
    request_quit(app, false);
  } else if (id == "about") {
    app.platform.post_to_main([&platform = app.platform] { platform.show_about(); });
  } else if (id == "toggle") {
    panel::toggle_panel(app);
  } else if (id == "updates") {
    updates::start_manual_check(app, [&app] { quit_and_relaunch(app); });
  } else if (id == "feedback") {
    auto command = os::open_command();
    command.push_back("mailto:" + std::string(config::feedback_mail));
    (void)process::start(command);  // if it cannot start, no mail window opens; nothing to report
  } else if (id == "settings") {
    // The panel is shown before the page is asked to open its settings.
    panel::show_panel(app);
    app.platform.emit("open-settings", nullptr);
  } else if (id.starts_with("link-")) {
    // Dropping the five characters of "link-" turns "link-copy" into "copy"; any other suffix is
    // not passed on.
    auto choice = id.substr(5);
    if (choice == "open" || choice == "copy" || choice == "remove") app.platform.emit("link-menu", std::string(choice));
  }
}

// No toggle item here, so no accelerator is given either.
Result<void> show_bar_menu(App& app) { return app.platform.popup_menu(build_status_menu(false, std::nullopt)); }

Result<void> show_link_menu(App& app) { return app.platform.popup_menu(build_link_menu()); }

}  // namespace dp
