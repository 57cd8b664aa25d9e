/*
 * These tests cover the update installer's folder swap and how it finds the install tree, all
 * inside a temporary home. RightsTest builds a target folder and an unpacked replacement under a
 * parent folder whose name carries shell metacharacters, and it points the elevation step at a
 * shell script. That script's body decides whether it logs its arguments and runs them or exits
 * with a refusal code. recorded_args reads the log back, so a test can check the exact argument
 * list swap_in_with_rights handed over. Every case also checks that place still holds exactly one
 * entry afterwards.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include "support/process.h"
#include "support/signing_key.h"
#include "support/tar_builder.h"
#include "support/temp_home.h"
#include "updates/install.h"

namespace fs = std::filesystem;

namespace dp::updates {
namespace {

using testing::read_file;
using testing::write_file;

// The swap that needs administrator rights, with pkexec replaced by a script
// that records the arguments it was given and then runs them (or answers
// like pkexec does when the user cancels).
class RightsTest : public testing::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // Names a shell would split, expand or run if they were ever part of command text.
    place = home() / "Apps $(touch pwned) `id` 'q' \"d\" ;x";
    target = place / "Drift pocket";
    unpacked = home() / "new; rm -rf ~";
    fs::create_directories(target);
    fs::create_directories(unpacked);
    write_file(target / "version", "1");
    write_file(unpacked / "version", "2");
    log = home() / "elevate.log";
  }

  // Writes body under a shebang into one script in the home folder and makes it owner-executable.
  // It returns the one-element command line that swap_in_with_rights and Installation::elevate
  // take as their elevation program. Each call overwrites the same script.
  std::vector<std::string> elevator(const std::string& body) {
    auto script = home() / "fake-pkexec";
    write_file(script, "#!/bin/sh\n" + body);
    fs::permissions(script, fs::perms::owner_all);
    return {script.string()};
  }

  // The logging script ends each argument with a zero byte, so splitting on zero bytes gives the
  // arguments back exactly, even ones with spaces, quotes or semicolons. Any text after the last
  // zero byte is dropped.
  std::vector<std::string> recorded_args() const {
    std::vector<std::string> args;
    std::string text = read_file(log);
    for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
      args.push_back(text.substr(start, end - start));
    return args;
  }

  fs::path place, target, unpacked, log;
};

TEST_F(RightsTest, HandsThePathsOverAsSeparateArguments) {
  auto swapped = swap_in_with_rights(unpacked, target, elevator("printf '%s\\0' \"$@\" > '" + log.string() +
                                                                    "'\nexec \"$@\"\n"));
  ASSERT_TRUE(swapped) << swapped.error();
  EXPECT_EQ(read_file(target / "version"), "2");
  EXPECT_FALSE(fs::exists(unpacked));
  // Exactly one entry is left under place, the target with the new contents. Neither the old copy
  // nor a leftover temporary name remains beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(place), {}), 1) << "the old copy is removed";
  EXPECT_FALSE(fs::exists(home() / "pwned"));
  EXPECT_FALSE(fs::exists(place / "pwned"));

  auto args = recorded_args();
  // Seven arguments reach the script: /bin/sh, -c, the script text, then four positional ones.
  // args[3] is not checked here; args[4] and args[5] are the target and the unpacked folder.
  ASSERT_EQ(args.size(), 7u);
  EXPECT_EQ(args[0], "/bin/sh");
  EXPECT_EQ(args[1], "-c");
  EXPECT_EQ(args[2].find(place.string()), std::string::npos) << "paths never enter the script text";
  EXPECT_EQ(args[4], target.string());
  EXPECT_EQ(args[5], unpacked.string());
  // The last argument is a further name inside place, beside the target in the same parent folder.
  EXPECT_EQ(fs::path(args[6]).parent_path(), place);
}

TEST_F(RightsTest, ARefusalOrFailureLeavesTheOldFolder) {
  // Inside the script, $6 is args[5] above, the unpacked folder. So 'new folder gone' deletes the
  // replacement and then lets the swap run anyway. Exit codes 126 and 127 each map to their own
  // text.
  const std::tuple<const char*, std::string, std::string> cases[] = {
      {"prompt dismissed", "exit 126\n", "The administrator password prompt was dismissed."},
      {"not authorised", "exit 127\n", "Administrator rights were not granted."},
      {"new folder gone", "rm -rf \"$6\"\nexec \"$@\"\n", "Failed to move the new app into place"},
  };
  for (const auto& [name, body, error] : cases) {
    auto swapped = swap_in_with_rights(unpacked, target, elevator(body));
    ASSERT_FALSE(swapped) << name;
    EXPECT_EQ(swapped.error(), error) << name;
    EXPECT_EQ(read_file(target / "version"), "1") << name;
    EXPECT_EQ(std::distance(fs::directory_iterator(place), {}), 1) << name;
    // The 'new folder gone' case deletes unpacked, so it is rebuilt with version 2 before the next
    // case.
    fs::create_directories(unpacked);
    write_file(unpacked / "version", "2");
  }
  // An elevation program that cannot be started gets the same leading text as a failed move, with
  // the path and the system's error text in brackets.
  auto missing = swap_in_with_rights(unpacked, target, {"/nonexistent/pkexec"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Failed to move the new app into place (/nonexistent/pkexec: No such file or directory)");
}

// A bin folder makes its parent the install tree, and program is then the path relative to that
// tree. Otherwise the executable's own folder is the tree, even when that folder's name merely
// begins with "bin".
TEST(InstallationTest, TheInstallTreeIsTheFolderAboveBin) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"/opt/driftpocket/bin/driftpocket", "/opt/driftpocket", "bin/driftpocket"},
      {"/home/a/Apps/driftpocket/driftpocket", "/home/a/Apps/driftpocket", "driftpocket"},
      {"/home/a/binaries/driftpocket", "/home/a/binaries", "driftpocket"},
  };
  for (const auto& [executable, folder, program] : cases) {
    auto installation = installation_of(executable, "tarball");
    EXPECT_EQ(installation.folder, folder) << executable;
    EXPECT_EQ(installation.program, program) << executable;
    EXPECT_EQ(installation.bundle_kind, "tarball") << executable;
  }
}

TEST_F(RightsTest, APackageManagedCopyIsNeverReplaced) {
  // Under /usr the install tree is the whole system's; even a valid package
  // must not be swapped in, with or without rights.
  auto installation = installation_of(target / "bin" / "driftpocket", "deb");
  installation.elevate = elevator("touch '" + log.string() + "'\nexec \"$@\"\n");
  auto package = testing::TarBuilder()
                     .folder("driftpocket")
                     .folder("driftpocket/bin")
                     .file("driftpocket/bin/driftpocket", "#!/bin/sh\n", 0755)
                     .finish();
  auto installed = install_package(package, installation);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "This copy was installed by the system's package manager; update it from there.");
  EXPECT_EQ(read_file(target / "version"), "1");
  EXPECT_EQ(std::distance(fs::directory_iterator(place), {}), 1);
  EXPECT_FALSE(fs::exists(log));
}

}  // namespace
}  // namespace dp::updates
