// The user's settings: the record, its file settings.json, and the theme.
#pragma once

#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace dp {
class Platform;
struct App;
}

namespace dp::settings {

inline constexpr std::string_view default_shortcut = "Alt+Cmd+KeyN";
inline constexpr std::string_view default_theme = "system";
// The page's own zoom, on top of the desktop's text scaling.
inline constexpr double min_zoom = 0.5;
inline constexpr double max_zoom = 3.0;

struct Settings {
  std::string shortcut{default_shortcut};
  std::string theme{default_theme};
  double offsetX = 0;
  double zoom = 1;
  // Keys of the file that this version does not know (a newer version's),
  // in their order, written back after the known ones.
  Json others = Json::object();

  bool operator==(const Settings&) const = default;
};

// Reads settings.json text; any unreadable form gives the defaults.
Settings parse_settings(std::string_view text);
// The written form of settings.json (pretty, no final newline).
std::string serialize_settings(const Settings& settings);
// The settings record as the page receives it (without the unknown keys).
Json to_json(const Settings& settings);

// Reads settings.json from the application data folder; never fails, never
// writes it. Run once at start-up, it also clears the temporary files that a
// crash left in that folder.
Settings load_settings();
Result<void> save_settings(const Settings& settings);

// Gives the panel window the appearance of a theme name.
void apply_theme(Platform& platform, std::string_view theme);

// Commands.
Settings get_settings(App& app);
Result<Settings> set_theme(App& app, std::string_view theme);
// The settings half of reset_settings: runs once the default shortcut is registered.
Result<Settings> reset_to_defaults(App& app);

}  // namespace dp::settings
