// Which version of a file is on disk, so that a change made by another
// program since the host last looked can be told from the host's own writes.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace dp::notes {

// An atomic replace gives a new inode; an edit in place a new size or time.
struct FileVersion {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;

  bool operator==(const FileVersion&) const = default;
};

FileVersion version_of(const struct stat& info);
// Its modification time in whole milliseconds since the epoch; 0 before the epoch.
std::uint64_t modified_ms(const FileVersion& version);
// The version on disk now (following symbolic links), or nothing when there is no file.
std::optional<FileVersion> current_version(const std::filesystem::path& path);

}  // namespace dp::notes
