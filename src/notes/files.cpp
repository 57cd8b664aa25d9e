#include "notes/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

// Fills a temporary file and gives it the mode a file of ours has.
Result<void> fill(TemporaryFile& temporary, std::string_view bytes, Flush flush) {
  if (auto written = write_all(temporary.file.get(), bytes); !written) return written;
  if (::fchmod(temporary.file.get(), 0666 & ~os::file_creation_mask()) != 0) return fail_errno();
  if (flush == Flush::to_disk && ::fsync(temporary.file.get()) != 0) return fail_errno();
  return temporary.file.close();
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
  FileDescriptor folder = open_folder(path.has_parent_path() ? path.parent_path() : fs::path("."));
  if (!folder) return fail_errno();
  const std::string name = path.filename().string();
  auto temporary = create_temporary_sibling(folder.get(), name);
  if (!temporary) return temporary.failure();
  auto filled = fill(*temporary, bytes, flush);
  if (filled && ::renameat(folder.get(), temporary->name.c_str(), folder.get(), name.c_str()) != 0)
    filled = fail_errno();
  if (!filled) {
    // A half-written temporary file is of no use to anyone; on a full disk it
    // would keep the space taken.
    ::unlinkat(folder.get(), temporary->name.c_str(), 0);
    return filled;
  }
  if (flush == Flush::to_disk && ::fsync(folder.get()) != 0) return fail_errno();
  return {};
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
