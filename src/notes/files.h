// File helpers shared by the card store, the order file and the settings file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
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

// Writes the bytes to a fresh temporary sibling (temporary_file.h), flushes
// it to disk, renames it over the path and syncs the folder, so that readers
// see the old or the new whole file and a crash leaves no half-written file.
Result<void> write_atomically(const std::filesystem::path& path, std::string_view bytes,
                              Flush flush = Flush::to_disk);

// A file that a write put another in place of, still in the same folder
// under `name` (a temporary name), for the caller to keep or remove.
struct Replaced {
  std::string name;
  FileVersion version;
};

// Where tests step into write_replacing.
struct ReplaceHooks {
  // Runs right before the new file goes in place: another program's write
  // at the worst moment.
  std::function<void()> before_replace;
  // False: acts as on a file system that cannot swap two files.
  bool can_exchange = true;
};

// write_atomically that tells what it replaced. The new file is swapped with
// the one under the path (os::exchange_entries), so the file it replaced is
// the one that was there at that very moment, whenever another program wrote
// it. A replaced version for which `expected` answers true is removed; any
// other is answered, still in the folder. Where the file system cannot swap,
// the version there is looked at just before a plain rename and one not
// expected is moved aside first (only a write in that short gap is then
// replaced unseen).
struct Written {
  FileVersion version;               // of the file written, as it was put in place
  std::optional<Replaced> replaced;  // what it replaced that was not expected
};
Result<Written> write_replacing(const std::filesystem::path& path, std::string_view bytes,
                                const std::function<bool(const FileVersion&)>& expected, Flush flush = Flush::to_disk,
                                const ReplaceHooks& hooks = {});

// Writes a file that must not replace another: answers its version, or
// nothing (writing nothing) when the name is taken. It gets the modification
// time given, in nanoseconds since the epoch, so that a copy the host makes
// on two machines alike is alike to the last byte and second.
Result<std::optional<FileVersion>> write_new_file(const std::filesystem::path& path, std::string_view bytes,
                                                  std::int64_t modified_ns);

// Renames a file of the folder to a fresh temporary name in it, so that what
// it held is the caller's alone, and answers that name with the version
// moved; nothing when there was no file.
Result<std::optional<Replaced>> move_aside(const std::filesystem::path& path);

// Makes renames into or out of the folder durable.
Result<void> sync_folder(const std::filesystem::path& folder);

// Removes the temporary files that a crash in write_atomically left in the
// folder; failures are ignored. Call it only while nothing writes there.
void remove_temporary_leftovers(const std::filesystem::path& folder);

// The file's modification time in whole milliseconds since the epoch; 0 on
// any failure or for times before the epoch.
std::uint64_t modified_ms(const std::filesystem::path& path);
std::uint64_t modified_ms(const struct stat& info);

// No file larger than this is read: the host's own files are far smaller, and
// reading a huge one whole could exhaust memory. Such a read fails with the
// system's text for EFBIG.
inline constexpr std::uint64_t kMaxFileBytes = 16u << 20;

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
  // The size of an entry (following symbolic links), or nothing when unknown.
  std::optional<std::uint64_t> size_of(const std::string& name) const;
  // Removes an entry that is not a folder; failures are ignored.
  void remove(const std::string& name) const;

 private:
  explicit Folder(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace dp::notes
