// A temporary HOME with helpers to lay out and inspect the application data folder.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "app_config.h"
#include "support/temp_home.h"

namespace dp::testing {

class DataFolderTest : public TempHome {
 protected:
  std::filesystem::path data() const { return home() / ".local" / "share" / std::string(config::bundle_id); }

  // Writes a file below the data folder (making its folders) and, when given,
  // sets its modification time in milliseconds since the epoch.
  void put(const std::filesystem::path& relative, std::string_view bytes,
           std::optional<std::int64_t> modified_ms = std::nullopt) const {
    auto path = data() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    if (modified_ms) set_modified(relative, *modified_ms);
  }

  void set_modified(const std::filesystem::path& relative, std::int64_t ms) const {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ms / 1000;
    times[0].tv_nsec = times[1].tv_nsec = (ms % 1000) * 1'000'000;
    ASSERT_EQ(utimensat(AT_FDCWD, (data() / relative).c_str(), times, 0), 0);
  }

  std::optional<std::string> read(const std::filesystem::path& relative) const {
    std::ifstream in(data() / relative, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  bool has(const std::filesystem::path& relative) const {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(data() / relative, error));
  }

  // Every entry below the data folder with the content of its regular files,
  // to show that a call changed nothing.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> out;
    std::error_code error;
    if (!std::filesystem::exists(data(), error)) return out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data())) {
      auto relative = std::filesystem::relative(entry.path(), data()).string();
      out[relative] = entry.is_regular_file() ? read(relative).value_or("?") : "<folder>";
    }
    return out;
  }
};

}  // namespace dp::testing
