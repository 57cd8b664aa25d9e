/*
 * Replaces an installed program folder with the one from a downloaded package. install_package
 * first refuses copies that run from a build folder or that the package manager installed. It then
 * unpacks into a staging folder, which StagingFolder removes on every return.
 * unpacked_installation checks that the package holds a single folder containing the program. That
 * folder is swapped in by two renames when the installation's parent is writable, and otherwise by
 * swap_in_with_rights, which runs a shell script through the elevate command. installation_of
 * works out the folder and program path from the executable's location.
 */
#include "updates/install.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "updates/bundle_kind.h"
#include "updates/unpack.h"

// Passed to posix_spawnp so that the spawned command inherits this process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace dp::updates {

namespace {

// Only these errors lead to a fallback (the temporary folder, the elevated swap); any other error
// ends the install.
bool lacks_permission(const std::error_code& error) {
  return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
         error == std::errc::read_only_file_system;
}

// Makes a new empty folder parent/prefixXXXXXX.
std::error_code make_folder(const fs::path& parent, const std::string& prefix, fs::path& made) {
  // mkdtemp replaces the six Xs in place with unique characters and creates the folder, so the
  // string must stay writable.
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return std::error_code(errno, std::generic_category());
  made = pattern;
  return {};
}

// The folder the package is unpacked into, removed with whatever is left in it.
class StagingFolder {
 public:
  explicit StagingFolder(fs::path path) : path_(std::move(path)) {}
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  // Errors are ignored. After a successful swap the unpacked folder has already been renamed out,
  // so only what is left in staging is deleted.
  ~StagingFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Unpacks next to the installation so that the swap is a rename on one file
// system; when its parent is not writable, into the system's temporary folder.
Result<fs::path> staging_path(const Installation& installation) {
  // For a folder /opt/app the prefix is ".app.update-", so staging becomes /opt/.app.update-
  // followed by six unique characters.
  auto prefix = "." + installation.folder.filename().string() + ".update-";
  fs::path made;
  auto error = make_folder(installation.folder.parent_path(), prefix, made);
  if (error && lacks_permission(error)) {
    // temp_directory_path overwrites error, so if it fails, that failure is what is returned.
    auto temp = fs::temp_directory_path(error);
    if (!error) error = make_folder(temp, prefix, made);
  }
  if (error) return fail(error);
  return made;
}

// The package holds one folder: the new installation, with the program in it.
Result<fs::path> unpacked_installation(const fs::path& staging, const Installation& installation) {
  auto wrong = fail("the update package does not hold a " + installation.program.filename().string() +
                    " installation folder");
  std::error_code error;
  std::optional<fs::path> found;
  // A second entry or any non-folder fails at once; for example, "app/" next to "README" is
  // rejected.
  for (const auto& item : fs::directory_iterator(staging, error)) {
    if (found || !item.is_directory()) return wrong;
    found = item.path();
  }
  if (error) return fail(error);
  // program may include bin/, so the check looks inside the found folder's own bin.
  if (!found || !fs::is_regular_file(*found / installation.program, error)) return wrong;
  return *found;
}

// `aside` is an empty folder that the old installation is renamed over.
Result<void> swap_in(const fs::path& unpacked, const fs::path& target, const fs::path& aside) {
  // aside is an empty folder, which lets the old installation be renamed onto it. If that rename
  // fails, only the empty aside is removed and target is untouched.
  std::error_code error;
  fs::rename(target, aside, error);
  if (error) {
    std::error_code ignored;
    fs::remove(aside, ignored);
    return fail(error);
  }
  // If the new folder cannot be moved in, the old one is renamed back. The result of that rename
  // is not checked.
  fs::rename(unpacked, target, error);
  if (error) {
    std::error_code ignored;
    fs::rename(aside, target, ignored);
    return fail(error);
  }
  fs::remove_all(aside, error);  // a leftover copy of the old version harms nothing
  return {};
}

}  // namespace

Result<void> swap_in_with_rights(const fs::path& unpacked, const fs::path& target,
                                 const std::vector<std::string>& elevate) {
  // The script receives target as $1, unpacked as $2 and aside as $3. mv -T treats each
  // destination as a name to take, not a folder to move into. The old folder is moved away first,
  // and it is moved back if the new one cannot take its place.
  static constexpr const char* script =
      "mv -T -- \"$1\" \"$3\" || exit 1\n"
      "if ! mv -T -- \"$2\" \"$1\"; then mv -T -- \"$3\" \"$1\"; exit 1; fi\n"
      "rm -rf -- \"$3\"\n";
  // Unlike swap_in, the aside name is not created beforehand; it is the target's name with a clock
  // count appended, for example ".app.old-" followed by that count.
  auto aside = target.parent_path() /
               ("." + target.filename().string() + ".old-" +
                std::to_string(std::chrono::system_clock::now().time_since_epoch().count()));
  std::vector<std::string> args = elevate;
  for (std::string arg : {std::string("/bin/sh"), std::string("-c"), std::string(script),
                          std::string("driftpocket-update"), target.string(), unpacked.string(), aside.string()})
    args.push_back(std::move(arg));
  // The pointers point into args, which is not changed again before the spawn.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid;
  // posix_spawnp searches PATH for args[0], which is pkexec by default, and returns its error
  // number instead of setting errno.
  if (int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ); error != 0)
    return fail("Failed to move the new app into place (" + args[0] + ": " + fail_errno(error).message + ")");
  int status = 0;
  // A wait interrupted by a signal is retried; any other wait error is returned.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return fail_errno();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  // pkexec's own codes: 126 the prompt was dismissed, 127 not authorised.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 126) return fail("The administrator password prompt was dismissed.");
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return fail("Administrator rights were not granted.");
  // This also covers the script's own exit 1, when a move failed.
  return fail("Failed to move the new app into place");
}

// For /opt/app/bin/app the folder is /opt/app and the program is bin/app. For /home/u/app/app it
// is /home/u/app and app.
Installation installation_of(const fs::path& executable, std::optional<std::string> bundle_kind) {
  Installation installation;
  installation.folder = executable.parent_path();
  installation.program = executable.filename();
  if (installation.folder.filename() == "bin") {
    installation.program = "bin" / installation.program;
    installation.folder = installation.folder.parent_path();
  }
  installation.bundle_kind = std::move(bundle_kind);
  return installation;
}

Result<void> install_package(std::string_view package, const Installation& installation) {
  // These checks run before anything on disk is touched.
  if (!installation.bundle_kind)
    return fail("This copy runs from its build folder, not from an installation, so it is not replaced. "
                "Install a release package to receive updates.");
  // Its files belong to the package manager (and its folder is /usr).
  if (installed_by_package_manager(installation.bundle_kind))
    return fail("This copy was installed by the system's package manager; update it from there.");
  std::error_code error;
  if (!fs::is_directory(installation.folder, error))
    return fail("the installation folder " + installation.folder.string() + " was not found");

  auto staging_made = staging_path(installation);
  if (!staging_made) return staging_made.failure();
  StagingFolder staging(*staging_made);
  // The unpack failure is already a Result<void>, so it is returned unchanged.
  if (auto unpacked = unpack_tar_gz(package, staging.path()); !unpacked) return unpacked;
  auto unpacked = unpacked_installation(staging.path(), installation);
  if (!unpacked) return unpacked.failure();

  const fs::path& target = installation.folder;
  fs::path aside;
  // A made error_code means failure. Only a permission error switches to the elevated swap; any
  // other error ends the install.
  if (auto made = make_folder(target.parent_path(), "." + target.filename().string() + ".old-", aside); !made) {
    if (auto swapped = swap_in(*unpacked, target, aside); !swapped) return swapped;
  } else if (lacks_permission(made)) {
    if (auto swapped = swap_in_with_rights(*unpacked, target, installation.elevate); !swapped) return swapped;
  } else {
    return fail(made);
  }
  // Desktop environments notice a new version by the folder's time.
  fs::last_write_time(target, fs::file_time_type::clock::now(), error);
  // An error while setting the time is ignored, because the swap has already succeeded.
  return {};
}

}  // namespace dp::updates
