#include "notes/file_version.h"

#include <limits>

namespace dp::notes {

namespace {

// Nanoseconds since the epoch end in 2262; a file may carry any time that
// its file system holds (another program or machine set it), so a time
// beyond gives the last, or the first, that the count holds.
std::int64_t nanoseconds(const timespec& time) {
  std::int64_t ns;
  if (__builtin_mul_overflow(static_cast<std::int64_t>(time.tv_sec), 1'000'000'000, &ns) ||
      __builtin_add_overflow(ns, time.tv_nsec, &ns))
    return time.tv_sec < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  return ns;
}

}  // namespace

FileVersion version_of(const struct stat& info) {
  return FileVersion{
      .device = static_cast<std::uint64_t>(info.st_dev),
      .inode = static_cast<std::uint64_t>(info.st_ino),
      .size = static_cast<std::int64_t>(info.st_size),
      .modified_ns = nanoseconds(info.st_mtim),
  };
}

std::uint64_t modified_ms(const FileVersion& version) {
  if (version.modified_ns < 0) return 0;
  return static_cast<std::uint64_t>(version.modified_ns) / 1'000'000;
}

std::optional<FileVersion> current_version(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return version_of(info);
}

}  // namespace dp::notes
