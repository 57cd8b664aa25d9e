// Per card file, the version the page last received (list_notes) or the host
// last wrote. A save finds outside edits by it, and the folder watcher tells
// the host's own writes from other programs' changes by it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "notes/file_version.h"

namespace dp::notes {

class SeenVersions {
 public:
  void remember(const std::filesystem::path& path, FileVersion version);
  // Remembers what is on disk now, or forgets the path when nothing is.
  void remember_current(const std::filesystem::path& path);
  void forget(const std::filesystem::path& path);
  void forget_all();
  std::optional<FileVersion> of(const std::filesystem::path& path) const;

  // Whether the file on disk differs from the version seen: changed,
  // replaced, deleted, or there without ever having been seen.
  bool changed_since_seen(const std::filesystem::path& path) const;

 private:
  std::unordered_map<std::string, FileVersion> versions_;
};

}  // namespace dp::notes
