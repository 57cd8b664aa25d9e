#include "notes/file_version.h"

namespace dp::notes {

FileVersion version_of(const struct stat& info) {
  return FileVersion{
      .device = static_cast<std::uint64_t>(info.st_dev),
      .inode = static_cast<std::uint64_t>(info.st_ino),
      .size = static_cast<std::int64_t>(info.st_size),
      .modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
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
