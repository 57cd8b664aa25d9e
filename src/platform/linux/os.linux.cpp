#include "platform/os.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "app_config.h"

namespace fs = std::filesystem;

namespace dp::os {

namespace {

// An environment folder variable counts only when it holds an absolute path.
std::optional<fs::path> env_folder(const char* name) {
  const char* value = std::getenv(name);
  if (value && value[0] == '/') return fs::path(value);
  return std::nullopt;
}

Result<fs::path> home_folder() {
  if (auto home = env_folder("HOME")) return *home;
  return fail("could not determine the home folder: HOME is not set");
}

Result<fs::path> autostart_entry() {
  fs::path config;
  if (auto xdg = env_folder("XDG_CONFIG_HOME")) {
    config = *xdg;
  } else {
    auto home = home_folder();
    if (!home) return home.failure();
    config = *home / ".config";
  }
  return config / "autostart" / (std::string(config::bundle_id) + ".desktop");
}

// A value written as a desktop entry string, with its escapes.
std::string desktop_string(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// One argument of a desktop entry's Exec value: double-quoted with the
// characters special inside quotes escaped, "%" doubled so it is no field
// code, and then written as a desktop entry string, whose own escapes apply
// first when the entry is read (so a backslash ends up as four).
std::string desktop_exec_argument(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return desktop_string(quoted);
}

// The application icon installed with the program (prefix/bin/driftpocket
// beside prefix/share/icons), by its path: a prefix such as a tarball's folder
// is no icon theme folder. Else the icon's name, for a theme to find.
std::string autostart_icon(const fs::path& executable) {
  auto icon = executable.parent_path().parent_path() / "share" / "icons" / "hicolor" / "scalable" / "apps" /
              (std::string(config::bundle_id) + ".svg");
  std::error_code error;
  if (executable.parent_path().filename() == "bin" && fs::is_regular_file(icon, error)) return icon.string();
  return std::string(config::bundle_id);
}

}  // namespace

Result<fs::path> user_data_home() {
  if (auto xdg = env_folder("XDG_DATA_HOME")) return *xdg;
  auto home = home_folder();
  if (!home) return home.failure();
  return *home / ".local" / "share";
}

std::string_view name() { return "linux"; }

std::vector<std::string> clipboard_command() {
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland) return {"wl-copy"};
  return {"xclip", "-selection", "clipboard"};
}

std::vector<std::string> open_command() { return {"xdg-open"}; }

Result<bool> rename_unless_exists(const fs::path& from, const fs::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) return fail_errno();
  // The file system cannot refuse atomically: check first, then rename.
  std::error_code error;
  if (fs::exists(fs::symlink_status(to, error))) return false;
  if (error && error != std::errc::no_such_file_or_directory) return fail(error);
  fs::rename(from, to, error);
  if (error) return fail(error);
  return true;
}

Result<bool> exchange_entries(int folder, const std::string& first, const std::string& second) {
  if (renameat2(folder, first.c_str(), folder, second.c_str(), RENAME_EXCHANGE) == 0) return true;
  // EINVAL: the file system has no exchange (NFS, FUSE without it, exFAT);
  // ENOSYS: neither has the kernel.
  if (errno == EINVAL || errno == ENOSYS) return false;
  return fail_errno();
}

unsigned file_creation_mask() {
  // umask() can only be read by setting it, which races with other threads
  // creating files; the kernel reports it in the process status instead.
  // Read once: the program never changes it.
  static const unsigned mask = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.starts_with("Umask:")) return static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
    return 022u;
  }();
  return mask;
}

Result<fs::path> executable_path() {
  // Resolved once (the update checker asks at start-up): once an update has
  // swapped the install folder, /proc/self/exe names the removed old file,
  // while a relaunch must start the program at its installed path.
  static const Result<fs::path> resolved = []() -> Result<fs::path> {
    std::error_code error;
    auto path = fs::read_symlink("/proc/self/exe", error);
    if (error) return fail(error);
    return path;
  }();
  return resolved;
}

Result<bool> login_item_enabled() {
  auto entry = autostart_entry();
  if (!entry) return entry.failure();
  std::error_code error;
  bool exists = fs::is_regular_file(*entry, error);
  // A missing entry, or a file where a folder on its way should be, means no entry.
  if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
    return fail(error);
  return exists;
}

Result<void> set_login_item(bool enabled) {
  auto entry = autostart_entry();
  if (!entry) return entry.failure();
  std::error_code error;
  if (!enabled) {
    fs::remove(*entry, error);
    if (error) return fail(error);
    return {};
  }
  auto executable = executable_path();
  if (!executable) return executable.failure();
  fs::create_directories(entry->parent_path(), error);
  if (error) return fail(error);
  std::ostringstream text;
  text << "[Desktop Entry]\nType=Application\nName=" << config::product_name
       << "\nExec=" << desktop_exec_argument(executable->string()) << "\nIcon=" << desktop_string(autostart_icon(*executable))
       << "\nTerminal=false\n"
       << "X-GNOME-Autostart-enabled=true\n";
  std::ofstream out(*entry, std::ios::binary | std::ios::trunc);
  if (!out) return fail_errno();
  out << text.str();
  out.close();
  if (!out) return fail_errno();
  return {};
}

Result<std::unique_ptr<FileDescriptor>> lock_file(const fs::path& path) {
  auto file = std::make_unique<FileDescriptor>(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!*file) return fail_errno();
  if (::flock(file->get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::unique_ptr<FileDescriptor>();
    return fail_errno();
  }
  return file;
}

}  // namespace dp::os
