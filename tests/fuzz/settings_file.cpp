// settings.json as the host reads it: the record a document holds (an
// object of the known keys, each of its type, unknown keys kept in their
// order; or an array of shortcut, theme, offset), else the defaults. The
// zoom is taken within its range or not at all. Settings read are written
// and read back equal, through the file as well.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json.h"
#include "notes/utf8.h"
#include "settings/settings.h"
#include "support/rules.h"
#include "support/sandbox.h"

namespace {

using dp::Json;
using dp::fuzz::require;
using dp::settings::Settings;

// The record a document means, read from the whole parsed value.
Settings meant(const Json& json) {
  Settings settings;
  auto typed = [](const Json& value, std::size_t field) { return field < 2 ? value.is_string() : value.is_number(); };
  auto set = [&](const Json& value, std::size_t field) {
    if (field == 0) settings.shortcut = value.get<std::string>();
    if (field == 1) settings.theme = value.get<std::string>();
    if (field == 2) settings.offsetX = value.get<double>();
  };
  constexpr const char* kFields[] = {"shortcut", "theme", "offsetX"};
  if (json.is_object()) {
    for (const auto& [key, value] : json.items()) {
      std::size_t field = 0;
      while (field < 3 && key != kFields[field]) ++field;
      if (field < 3) {
        if (!typed(value, field)) return {};
        set(value, field);
      } else if (key == "zoom") {
        if (value.is_number() && std::isfinite(value.get<double>()))
          settings.zoom = std::clamp(value.get<double>(), dp::settings::min_zoom, dp::settings::max_zoom);
      } else {
        settings.others[key] = value;
      }
    }
    return settings;
  }
  if (json.is_array() && json.size() <= 3) {
    for (std::size_t field = 0; field < json.size(); ++field) {
      if (!typed(json[field], field)) return {};
      set(json[field], field);
    }
    return settings;
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Settings settings = dp::settings::parse_settings(text);
  require(settings.zoom >= dp::settings::min_zoom && settings.zoom <= dp::settings::max_zoom,
          "the zoom read is within its range");

  if (!dp::notes::is_utf8(text) || dp::holds_zero_byte(text) || !Json::accept(text)) {
    require(settings == Settings{}, "a file that is not JSON text gives the defaults");
  } else if (auto json = dp::parse_file_json(text)) {
    require(settings == meant(*json), "the settings read are the record the document holds, or the defaults");
  }

  const std::string written = dp::settings::serialize_settings(settings);
  require(dp::settings::parse_settings(written) == settings, "settings written and read back are the same settings");
  require(Json::parse(dp::dump_json(dp::settings::to_json(settings))) == dp::settings::to_json(settings),
          "the page receives the settings as they are");

  dp::fuzz::sandbox().clear();
  require(static_cast<bool>(dp::settings::save_settings(settings)), "settings read can be saved");
  require(dp::settings::load_settings() == settings, "settings saved to settings.json load as the same settings");
  return 0;
}
