// File helpers shared by the card store, the order file and the settings file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "notes/file_version.h"

namespace dp::notes {

// The application data folder ($XDG_DATA_HOME/<bundle id>), created with its
// parents if missing. Resolved anew on every call.
Result<std::filesystem::path> app_data_folder();

// A folder inside the application data folder, created with its parents if missing.
Result<std::filesystem::path> data_subfolder(const std::filesystem::path& relative);

// Whether a write waits until the bytes are on disk. Production always
// flushes; skipping exists only so a benchmark can show what durability costs.
enum class Flush { to_disk, skip };

// Writes the bytes to a sibling whose extension is replaced by "tmp", flushes
// it to disk, renames it over the path and syncs the folder, so that readers
// see the old or the new whole file and a crash leaves no half-written file.
Result<void> write_atomically(const std::filesystem::path& path, std::string_view bytes,
                              Flush flush = Flush::to_disk);

// The file's modification time in whole milliseconds since the epoch; 0 on
// any failure or for times before the epoch.
std::uint64_t modified_ms(const std::filesystem::path& path);
std::uint64_t modified_ms(const struct stat& info);

struct FileContent {
  std::string bytes;
  std::uint64_t modified_ms = 0;
  FileVersion version;  // of the file as it was read
};

// Reads a regular file whole (following symbolic links) with its modification time.
Result<FileContent> read_file(const std::filesystem::path& path);

// A folder held open, so that its entries are listed and read by name
// without walking the whole path again for every file.
class Folder {
 public:
  static Result<Folder> open(const std::filesystem::path& path);
  Folder(Folder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Folder& operator=(Folder&&) = delete;
  ~Folder();

  // The names of the entries, in listing order, without "." and "..".
  Result<std::vector<std::string>> entry_names() const;
  // Reads a regular file of the folder whole (following symbolic links).
  Result<FileContent> read(const std::string& name) const;

 private:
  explicit Folder(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace dp::notes
