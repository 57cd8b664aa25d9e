// File helpers shared by the card store, the order file and the settings file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "lib/result.h"

namespace dp::notes {

// The application data folder ($XDG_DATA_HOME/<bundle id>), created with its
// parents if missing. Resolved anew on every call.
Result<std::filesystem::path> app_data_folder();

// Writes the bytes to a sibling whose extension is replaced by "tmp", flushes
// it to disk, renames it over the path and syncs the folder, so that readers
// see the old or the new whole file and a crash leaves no half-written file.
Result<void> write_atomically(const std::filesystem::path& path, std::string_view bytes);

// The file's modification time in whole milliseconds since the epoch; 0 on
// any failure or for times before the epoch.
std::uint64_t modified_ms(const std::filesystem::path& path);

}  // namespace dp::notes
