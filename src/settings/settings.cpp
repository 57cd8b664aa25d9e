#include "settings/settings.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include "settings/app.h"
#include "notes/files.h"
#include "notes/utf8.h"
#include "platform/platform.h"

namespace dp::settings {

namespace {

constexpr std::string_view kFileName = "settings.json";

constexpr std::string_view kKeys[] = {"shortcut", "theme", "offsetX", "zoom"};

// A zoom is taken when it is a number, brought within the range; anything
// else there leaves the default rather than costing the other settings.
double read_zoom(const Json& value) {
  if (!value.is_number()) return Settings{}.zoom;
  const double zoom = value.get<double>();
  return std::isfinite(zoom) ? std::clamp(zoom, min_zoom, max_zoom) : Settings{}.zoom;
}

// The record from a parsed file: an object with any of the known keys (and
// others, kept as they are), or an array of up to three values in the order
// shortcut, theme, offset.
std::optional<Settings> read_settings(const Json& json) {
  Settings settings;
  auto take = [&](const Json& value, std::size_t field) {
    switch (field) {
      case 0:
        if (!value.is_string()) return false;
        settings.shortcut = value.get<std::string>();
        return true;
      case 1:
        if (!value.is_string()) return false;
        settings.theme = value.get<std::string>();
        return true;
      default:
        if (!value.is_number()) return false;
        settings.offsetX = value.get<double>();
        return true;
    }
  };
  if (json.is_object()) {
    for (std::size_t field = 0; field < 3; ++field) {
      auto found = json.find(kKeys[field]);
      if (found != json.end() && !take(*found, field)) return std::nullopt;
    }
    if (auto zoom = json.find("zoom"); zoom != json.end()) settings.zoom = read_zoom(*zoom);
    for (const auto& [key, value] : json.items()) {
      if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) settings.others[key] = value;
    }
    return settings;
  }
  if (json.is_array() && json.size() <= 3) {
    for (std::size_t field = 0; field < json.size(); ++field)
      if (!take(json[field], field)) return std::nullopt;
    return settings;
  }
  return std::nullopt;
}

std::optional<Appearance> forced_appearance(std::string_view theme) {
  if (theme == "light") return Appearance::light;
  if (theme == "dark") return Appearance::dark;
  return std::nullopt;
}

}  // namespace

Settings parse_settings(std::string_view text) {
  if (!notes::is_utf8(text)) return {};
  auto json = parse_file_json(text);
  if (!json) return {};
  return read_settings(*json).value_or(Settings{});
}

std::string serialize_settings(const Settings& settings) {
  // nlohmann writes a double as the shortest text that reads back the same,
  // adds ".0" when that text has neither fraction nor exponent, and writes
  // null for a value that is not finite.
  Json file = to_json(settings);
  for (const auto& [key, value] : settings.others.items()) file[key] = value;
  return file.dump(2, ' ', false, Json::error_handler_t::replace);
}

Json to_json(const Settings& s) {
  return Json{{"shortcut", s.shortcut}, {"theme", s.theme}, {"offsetX", s.offsetX}, {"zoom", s.zoom}};
}

Settings load_settings() {
  auto folder = notes::app_data_folder();
  if (!folder) return {};
  // Start-up comes before anything else writes in the folder.
  notes::remove_temporary_leftovers(*folder);
  auto file = notes::read_file(*folder / kFileName);
  if (!file) return {};
  return parse_settings(file->bytes);
}

Result<void> save_settings(const Settings& settings) {
  auto folder = notes::app_data_folder();
  if (!folder) return folder.failure();
  return notes::write_atomically(*folder / kFileName, serialize_settings(settings));
}

void apply_theme(Platform& platform, std::string_view theme) {
  if (!platform.has_panel()) return;
  platform.set_panel_appearance(forced_appearance(theme).value_or(Appearance::system));
}

Settings get_settings(App& app) { return app.state->settings.get(); }

Result<Settings> set_theme(App& app, std::string_view theme) {
  if (theme != "system" && theme != "light" && theme != "dark") return fail("unknown theme: " + std::string(theme));
  apply_theme(app.platform, theme);
  return app.state->settings.with([&](Settings& settings) -> Result<Settings> {
    settings.theme = std::string(theme);
    if (auto saved = save_settings(settings); !saved) return saved.failure();
    return settings;
  });
}

Result<Settings> reset_to_defaults(App& app) {
  apply_theme(app.platform, default_theme);
  return app.state->settings.with([&](Settings& settings) -> Result<Settings> {
    // A newer version's keys are not this version's to reset.
    settings = Settings{.others = std::move(settings.others)};
    if (auto saved = save_settings(settings); !saved) return saved.failure();
    return settings;
  });
}

}  // namespace dp::settings
