#include "notes/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "app_config.h"
#include "base/file_descriptor.h"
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

Result<void> write_file(const fs::path& path, std::string_view bytes, Flush flush) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file) return fail_errno();
  if (auto written = write_all(file.get(), bytes); !written) return written;
  if (flush == Flush::to_disk && ::fsync(file.get()) != 0) return fail_errno();
  return file.close();
}

// Makes a rename inside the folder durable.
Result<void> sync_folder(const fs::path& folder) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return fail_errno();
  if (::fsync(dir.get()) != 0) return fail_errno();
  return dir.close();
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
  fs::path temporary = fs::path(path).replace_extension("tmp");
  if (auto written = write_file(temporary, bytes, flush); !written) {
    // A half-written temporary file is of no use to anyone; on a full disk it
    // would keep the space taken.
    ::unlink(temporary.c_str());
    return written;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail_errno();
  if (flush == Flush::to_disk) {
    fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    return sync_folder(folder);
  }
  return {};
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

}  // namespace dp::notes
