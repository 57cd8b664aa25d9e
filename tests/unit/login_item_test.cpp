/*
 * Tests the login-item switch in os, which writes or removes an autostart desktop entry under the
 * user's config folder inside a temporary home. The fixture reads files whole and builds the
 * entry's path under a given config folder. The tests cover enabling, enabling a second time,
 * disabling, redirection by XDG_CONFIG_HOME, and the system's error text when the config path
 * cannot hold a folder.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "platform/os.h"
#include "support/temp_home.h"

namespace dp {
namespace {

namespace fs = std::filesystem;

class LoginItem : public testing::TempHome {
 protected:
  // Reads the whole file into one string; a file that does not exist reads as an empty string.
  static std::string read(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path entry_in(const fs::path& config) const { return config / "autostart" / "app.driftpocket.Driftpocket.desktop"; }
};

TEST_F(LoginItem, EnableWritesAnAutostartEntryForThisProgramAndDisableRemovesIt) {
  auto enabled = os::login_item_enabled();
  ASSERT_TRUE(enabled) << enabled.error();
  EXPECT_FALSE(*enabled);

  ASSERT_TRUE(os::set_login_item(true));
  auto entry = entry_in(home() / ".config");
  auto text = read(entry);
  EXPECT_NE(text.find("[Desktop Entry]\nType=Application\nName=Driftpocket\n"), std::string::npos) << text;
  // The Exec line must quote the path of the running test binary, resolved through /proc/self/exe.
  EXPECT_NE(text.find("\nExec=\"" + fs::read_symlink("/proc/self/exe").string() + "\"\n"), std::string::npos) << text;
  // Run from a build folder, with no icon installed beside it: the theme's icon by name.
  EXPECT_NE(text.find("\nIcon=app.driftpocket.Driftpocket\n"), std::string::npos) << text;
  EXPECT_TRUE(*os::login_item_enabled());

  ASSERT_TRUE(os::set_login_item(true));  // enabling again rewrites the same entry
  // Comparing the whole text shows that the second enable produces byte-identical content.
  EXPECT_EQ(read(entry), text);

  ASSERT_TRUE(os::set_login_item(false));
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(*os::login_item_enabled());
  EXPECT_TRUE(os::set_login_item(false));  // disabling when off is no failure
}

TEST_F(LoginItem, FollowsXdgConfigHome) {
  auto config = home() / "elsewhere";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ASSERT_TRUE(os::set_login_item(true));
  EXPECT_TRUE(fs::exists(entry_in(config)));
  // Once XDG_CONFIG_HOME is set, the default location under ~/.config must stay untouched.
  EXPECT_FALSE(fs::exists(entry_in(home() / ".config")));
  EXPECT_TRUE(*os::login_item_enabled());
}

TEST_F(LoginItem, AnUnwritableConfigFolderFailsWithTheSystemsText) {
  // A regular file at ~/.config makes creating the autostart folder fail with ENOTDIR, whose
  // system message is expected word for word.
  std::ofstream(home() / ".config") << "a file where the folder should be";
  auto result = os::set_login_item(true);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Not a directory");
  // The state query still succeeds after the failed write and reports the item as off.
  EXPECT_FALSE(*os::login_item_enabled());
}

}  // namespace
}  // namespace dp
