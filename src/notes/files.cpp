#include "notes/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <system_error>

#include "app_config.h"
#include "base/file_descriptor.h"
#include "notes/temporary_file.h"
#include "platform/os.h"

namespace fs = std::filesystem;

namespace dp::notes {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail_errno();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Opens a folder for operations relative to it.
FileDescriptor open_folder(const fs::path& folder) {
  return FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Fills a temporary file, gives it the mode a file of ours has (and the
// modification time asked for), and answers its version.
Result<FileVersion> fill(TemporaryFile& temporary, std::string_view bytes, Flush flush,
                         std::optional<std::int64_t> modified_ns) {
  const int fd = temporary.file.get();
  if (auto written = write_all(fd, bytes); !written) return written.failure();
  if (::fchmod(fd, 0666 & ~os::file_creation_mask()) != 0) return fail_errno();
  if (modified_ns) {
    // Whole seconds rounded down: a time before 1970 still has a fraction from 0 up.
    constexpr std::int64_t kSecond = 1'000'000'000;
    std::int64_t seconds = *modified_ns / kSecond, fraction = *modified_ns % kSecond;
    if (fraction < 0) {
      fraction += kSecond;
      --seconds;
    }
    const timespec time{static_cast<std::time_t>(seconds), static_cast<long>(fraction)};
    const timespec times[2] = {time, time};
    if (::futimens(fd, times) != 0) return fail_errno();
  }
  if (flush == Flush::to_disk && ::fsync(fd) != 0) return fail_errno();
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail_errno();
  if (auto closed = temporary.file.close(); !closed) return closed.failure();
  // A rename keeps all that a version is made of.
  return version_of(info);
}

// Reads a regular file whole with its modification time; `name` is relative
// to the folder descriptor (or the working folder for AT_FDCWD).
Result<FileContent> read_regular_file(int folder, const char* name) {
  // Non-blocking, so that a named pipe dropped among the cards cannot stall the reader.
  FileDescriptor file(::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file) return fail_errno();
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return fail_errno();
  if (!S_ISREG(info.st_mode)) return fail_errno(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  if (static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes) return fail_errno(EFBIG);

  FileContent out;
  out.modified_ms = modified_ms(info);
  out.version = version_of(info);
  // One byte more than the size, so a file that grew meanwhile is noticed.
  const auto size = static_cast<std::size_t>(info.st_size);
  std::size_t capacity = size + 1;
  std::size_t length = 0;
  out.bytes.resize(capacity);
  for (;;) {
    ssize_t got = ::read(file.get(), out.bytes.data() + length, capacity - length);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail_errno();
    }
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
    // The whole size came and the byte beyond it did not: the end, without
    // a further read to see it. (Files of the kernel's own folders report no
    // true size, so for them only an empty read means the end.)
    if (length == size) break;
    if (length > kMaxFileBytes) return fail_errno(EFBIG);
    if (length == capacity) {
      capacity *= 2;
      out.bytes.resize(capacity);
    }
  }
  out.bytes.resize(length);
  return out;
}

fs::path parent_of(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// A temporary file filled and ready to be renamed into place.
struct Filled {
  std::string name;
  FileVersion version;
};

// The bytes in a new temporary sibling of `name`, flushed as asked. Removed
// again on failure: a half-written temporary file is of no use to anyone,
// and on a full disk it would keep the space taken.
Result<Filled> filled_temporary(int folder, const std::string& name, std::string_view bytes, Flush flush,
                                std::optional<std::int64_t> modified_ns = std::nullopt) {
  auto temporary = create_temporary_sibling(folder, name);
  if (!temporary) return temporary.failure();
  auto filled = fill(*temporary, bytes, flush, modified_ns);
  if (!filled) {
    ::unlinkat(folder, temporary->name.c_str(), 0);
    return filled.failure();
  }
  return Filled{std::move(temporary->name), *filled};
}

// As current_version tells it: a card kept as a symbolic link is its target.
Result<FileVersion> version_at(int folder, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, 0) != 0) return fail_errno();
  return version_of(info);
}

bool exists_at(int folder, const std::string& name) {
  struct stat info {};
  return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// A replaced file that the caller did not expect, under its temporary name;
// one it expected is removed.
std::optional<Replaced> sort_out(int folder, std::string name, FileVersion version,
                                 const std::function<bool(const FileVersion&)>& expected) {
  if (expected(version)) {
    ::unlinkat(folder, name.c_str(), 0);
    return std::nullopt;
  }
  return Replaced{std::move(name), version};
}

// Where the file system cannot swap: the version there is looked at, moved
// aside when not expected, and the new file renamed over the name.
Result<std::optional<Replaced>> rename_into_place(int folder, const fs::path& path, const std::string& temporary,
                                                   const std::function<bool(const FileVersion&)>& expected) {
  const std::string name = path.filename().string();
  std::optional<Replaced> replaced;
  if (auto version = version_at(folder, name); version && !expected(*version)) {
    auto aside = move_aside(path);
    if (!aside) {
      ::unlinkat(folder, temporary.c_str(), 0);
      return aside.failure();
    }
    replaced = std::move(*aside);
  }
  if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    int error = errno;
    ::unlinkat(folder, temporary.c_str(), 0);
    return fail_errno(error);
  }
  return replaced;
}

// Puts the filled temporary file in place of the path's file, answering the
// replaced file the caller did not expect. A file that another program makes
// or removes meanwhile only sends it round again.
Result<std::optional<Replaced>> put_in_place(int folder, const fs::path& path, const std::string& temporary,
                                             const std::function<bool(const FileVersion&)>& expected,
                                             bool can_exchange) {
  const std::string name = path.filename().string();
  constexpr int kAttempts = 8;
  for (int attempt = 0; can_exchange && attempt < kAttempts; ++attempt) {
    if (!exists_at(folder, name)) {
      auto renamed = os::rename_unless_exists(parent_of(path) / temporary, path);
      if (!renamed) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return renamed.failure();
      }
      if (*renamed) return std::optional<Replaced>();
      continue;  // made since
    }
    auto swapped = os::exchange_entries(folder, temporary, name);
    if (swapped && *swapped) {
      // The temporary name now holds what the path held.
      auto version = version_at(folder, temporary);
      if (!version) return version.failure();
      return sort_out(folder, temporary, *version, expected);
    }
    if (swapped) {
      can_exchange = false;
      break;
    }
    if (exists_at(folder, name)) {
      ::unlinkat(folder, temporary.c_str(), 0);
      return swapped.failure();
    }
    // removed since
  }
  return rename_into_place(folder, path, temporary, expected);
}

}  // namespace

Result<fs::path> app_data_folder() {
  auto home = os::user_data_home();
  if (!home) return home.failure();
  fs::path folder = *home / config::bundle_id;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(error);
  return folder;
}

Result<fs::path> data_subfolder(const fs::path& relative) {
  auto base = app_data_folder();
  if (!base) return base.failure();
  fs::path folder = *base / relative;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(error);
  return folder;
}

Result<void> write_atomically(const fs::path& path, std::string_view bytes, Flush flush) {
  FileDescriptor folder = open_folder(parent_of(path));
  if (!folder) return fail_errno();
  const std::string name = path.filename().string();
  auto temporary = filled_temporary(folder.get(), name, bytes, flush);
  if (!temporary) return temporary.failure();
  if (::renameat(folder.get(), temporary->name.c_str(), folder.get(), name.c_str()) != 0) {
    int error = errno;
    ::unlinkat(folder.get(), temporary->name.c_str(), 0);
    return fail_errno(error);
  }
  if (flush == Flush::to_disk && ::fsync(folder.get()) != 0) return fail_errno();
  return {};
}

Result<Written> write_replacing(const fs::path& path, std::string_view bytes,
                                const std::function<bool(const FileVersion&)>& expected, Flush flush,
                                const ReplaceHooks& hooks) {
  FileDescriptor folder = open_folder(parent_of(path));
  if (!folder) return fail_errno();
  const std::string name = path.filename().string();
  auto temporary = filled_temporary(folder.get(), name, bytes, flush);
  if (!temporary) return temporary.failure();
  if (hooks.before_replace) hooks.before_replace();
  auto replaced = put_in_place(folder.get(), path, temporary->name, expected, hooks.can_exchange);
  if (!replaced) return replaced.failure();
  if (flush == Flush::to_disk && ::fsync(folder.get()) != 0) return fail_errno();
  return Written{temporary->version, std::move(*replaced)};
}

Result<std::optional<FileVersion>> write_new_file(const fs::path& path, std::string_view bytes,
                                                  std::int64_t modified_ns) {
  FileDescriptor folder = open_folder(parent_of(path));
  if (!folder) return fail_errno();
  auto temporary = filled_temporary(folder.get(), path.filename().string(), bytes, Flush::to_disk, modified_ns);
  if (!temporary) return temporary.failure();
  auto placed = os::rename_unless_exists(parent_of(path) / temporary->name, path);
  if (!placed || !*placed) ::unlinkat(folder.get(), temporary->name.c_str(), 0);
  if (!placed) return placed.failure();
  if (!*placed) return std::optional<FileVersion>();
  if (::fsync(folder.get()) != 0) return fail_errno();
  return std::optional<FileVersion>(temporary->version);
}

Result<std::optional<Replaced>> move_aside(const fs::path& path) {
  FileDescriptor folder = open_folder(parent_of(path));
  if (!folder) return fail_errno();
  // A fresh name, taken by an empty file of ours that the rename replaces.
  auto aside = create_temporary_sibling(folder.get(), path.filename().string());
  if (!aside) return aside.failure();
  if (auto closed = aside->file.close(); !closed) return closed.failure();
  if (::renameat(folder.get(), path.filename().c_str(), folder.get(), aside->name.c_str()) != 0) {
    int error = errno;
    ::unlinkat(folder.get(), aside->name.c_str(), 0);
    if (error == ENOENT) return std::optional<Replaced>();
    return fail_errno(error);
  }
  if (::fsync(folder.get()) != 0) return fail_errno();
  auto version = version_at(folder.get(), aside->name);
  if (!version) return version.failure();
  return std::optional<Replaced>(Replaced{std::move(aside->name), *version});
}

Result<void> sync_folder(const fs::path& folder) {
  FileDescriptor dir = open_folder(folder);
  if (!dir) return fail_errno();
  if (::fsync(dir.get()) != 0) return fail_errno();
  return dir.close();
}

void remove_temporary_leftovers(const fs::path& path) {
  auto folder = Folder::open(path);
  if (!folder) return;
  auto names = folder->entry_names();
  if (!names) return;
  for (const auto& name : *names)
    if (is_temporary_name(name)) folder->remove(name);
}

std::uint64_t modified_ms(const struct stat& info) {
  if (info.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000 +
         static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 1'000'000;
}

std::uint64_t modified_ms(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return modified_ms(info);
}

Result<FileContent> read_file(const fs::path& path) { return read_regular_file(AT_FDCWD, path.c_str()); }

Result<Folder> Folder::open(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail_errno();
  return Folder(fd);
}

Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::vector<std::string>> Folder::entry_names() const {
  // The listing takes its own descriptor, which closedir closes.
  int listing_fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) return fail_errno();
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(listing_fd));
  if (!dir) {
    int error = errno;
    ::close(listing_fd);
    return fail_errno(error);
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) return fail_errno();
      break;
    }
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

Result<FileContent> Folder::read(const std::string& name) const { return read_regular_file(fd_, name.c_str()); }

std::optional<std::uint64_t> Folder::size_of(const std::string& name) const {
  struct stat info {};
  if (::fstatat(fd_, name.c_str(), &info, 0) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

void Folder::remove(const std::string& name) const { ::unlinkat(fd_, name.c_str(), 0); }

}  // namespace dp::notes
