/*
 * Tests unpack_tar_gz, which unpacks a gzipped tar archive built in memory by TarBuilder into a
 * given folder, or returns a failure text when it won't. Accepted archives must come out with
 * their files, folders, symbolic and hard links and permission bits, minus any set-id bits.
 * Refused archives must fail with an exact message naming the entry and must leave the target
 * folder empty. Archives that can't be read fail with a fixed prefix. Each test unpacks into a
 * fresh, empty into folder under a temporary home.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/signing_key.h"
#include "support/tar_builder.h"
#include "support/temp_home.h"
#include "updates/unpack.h"

namespace fs = std::filesystem;

namespace dp::updates {
namespace {

using testing::TarBuilder;

class UnpackTest : public testing::TempHome {
 protected:
  // The base SetUp runs first so that home() is ready. into starts empty, which the refusal checks
  // rely on.
  void SetUp() override {
    TempHome::SetUp();
    into = home() / "into";
    fs::create_directories(into);
  }
  fs::path into;
};

// A hard link to a symbolic link is unpacked as another symbolic link with the same target text.
// That text is read from up2's folder app/d, where ../x is app/x, so it stays inside.
TEST_F(UnpackTest, HardLinksToSymbolicLinksThatStayInsideAreUnpacked) {
  auto archive = TarBuilder()
                     .folder("app")
                     .folder("app/d")
                     .file("app/x", "x")
                     .symlink("app/d/up", "../x")
                     .hardlink("app/d/up2", "app/d/up")
                     .finish();
  auto unpacked = unpack_tar_gz(archive, into);
  ASSERT_TRUE(unpacked) << unpacked.error();
  EXPECT_EQ(fs::read_symlink(into / "app/d/up2"), "../x");
}

TEST_F(UnpackTest, UnpacksFoldersFilesLinksAndModes) {
  auto archive = TarBuilder()
                     .folder("app")
                     .file("app/driftpocket", "#!/bin/sh\necho 2\n", 0755)
                     .folder("app/share")
                     .file("app/share/readme.txt", "hello")
                     .symlink("app/current", "share/readme.txt")
                     .symlink("app/share/up", "../driftpocket")
                     .hardlink("app/share/copy.txt", "app/share/readme.txt")
                     .finish();
  auto unpacked = unpack_tar_gz(archive, into);
  ASSERT_TRUE(unpacked) << unpacked.error();
  EXPECT_EQ(testing::read_file(into / "app/driftpocket"), "#!/bin/sh\necho 2\n");
  // Mode 0755 keeps the owner's execute bit.
  EXPECT_EQ(fs::status(into / "app/driftpocket").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(fs::read_symlink(into / "app/current"), "share/readme.txt");
  // current resolves from app, so share/readme.txt is the file written above; up resolves
  // ../driftpocket from app/share.
  EXPECT_EQ(testing::read_file(into / "app/current"), "hello");
  EXPECT_EQ(testing::read_file(into / "app/share/copy.txt"), "hello");
  EXPECT_EQ(testing::read_file(into / "app/share/up"), "#!/bin/sh\necho 2\n");
}

TEST_F(UnpackTest, DropsSetIdBits) {
  auto archive = TarBuilder()
                     .folder("app")
                     .file("app/setuid", "x", 04755)
                     .file("app/setgid", "x", 02755)
                     .finish();
  ASSERT_TRUE(unpack_tar_gz(archive, into));
  for (const char* name : {"app/setuid", "app/setgid"}) {
    struct stat info {};
    ASSERT_EQ(::stat((into / name).c_str(), &info), 0);
    // Masking with 07777 keeps the set-id bits in view, so both files must end as plain 0755.
    EXPECT_EQ(info.st_mode & 07777, 0755u) << name;
  }
}

// One refused archive: name labels the failures, and error is the exact expected text.
struct RefusedCase {
  const char* name;
  std::string archive;
  std::string error;
};

TEST_F(UnpackTest, RefusesEntriesThatEscapeOrAreSpecial) {
  auto escaping = [](const char* entry) {
    return "the update package was refused: the entry \"" + std::string(entry) + "\" points outside the package";
  };
  auto linking = [](const char* entry) {
    return "the update package was refused: the entry \"" + std::string(entry) + "\" links outside the package";
  };
  // Entry names with .. are refused even when, as in app/../app/x, they would resolve back inside.
  // Links are followed through earlier entries: in the sibling case b points at the top, so b/..
  // lies above it.
  const RefusedCase cases[] = {
      {"absolute path", TarBuilder().folder("app").file(fs::path(home() / "evil").string(), "x").finish(),
       escaping((home() / "evil").c_str())},
      {"dot-dot", TarBuilder().folder("app").file("../evil", "x").finish(), escaping("../evil")},
      {"dot-dot inside", TarBuilder().folder("app").file("app/../../evil", "x").finish(), escaping("app/../../evil")},
      {"harmless-looking dot-dot", TarBuilder().file("app/../app/x", "x").finish(), escaping("app/../app/x")},
      {"absolute symlink", TarBuilder().folder("app").symlink("app/etc", "/etc").finish(), linking("app/etc")},
      {"symlink climbing out", TarBuilder().folder("app").symlink("app/out", "../../x").finish(), linking("app/out")},
      {"symlink at top pointing up", TarBuilder().symlink("out", "..").finish(), linking("out")},
      {"hardlink out", TarBuilder().folder("app").hardlink("app/passwd", "/etc/passwd").finish(),
       linking("app/passwd")},
      {"hardlink climbing", TarBuilder().folder("app").hardlink("app/x", "../x").finish(), linking("app/x")},
      {"symlink climbing through a sibling link", TarBuilder().symlink("b", ".").symlink("c", "b/..").finish(),
       linking("c")},
      {"symlink climbing after a name", TarBuilder().folder("app").symlink("app/d", "x/../../..").finish(),
       linking("app/d")},
      // A hard link to a symbolic link is one more symbolic link, read from
      // the hard link's own folder: ".." from the top is outside.
      {"hardlink to a symlink that climbs from there",
       TarBuilder().folder("app").symlink("app/up", "..").hardlink("up", "app/up").finish(), linking("up")},
      {"hardlink to a hardlink to such a symlink",
       TarBuilder().folder("app").folder("app/d").symlink("app/d/up", "..").hardlink("app/up", "app/./d/up")
           .hardlink("top", "app/up").finish(),
       linking("top")},
      // The disk writer drops a trailing slash: the link lands at the top.
      {"symlink named as a folder", TarBuilder().folder("app").symlink("out/", "../app").finish(), linking("out/")},
      {"fifo", TarBuilder().folder("app").fifo("app/pipe").finish(),
       "the update package was refused: the entry \"app/pipe\" is not a file, folder or link"},
  };
  for (const auto& c : cases) {
    auto unpacked = unpack_tar_gz(c.archive, into);
    ASSERT_FALSE(unpacked) << c.name;
    EXPECT_EQ(unpacked.error(), c.error) << c.name;
    // Refused before anything was written.
    EXPECT_TRUE(fs::is_empty(into)) << c.name;
  }
  // Neither the absolute entry nor the climbing ones left a file beside or above the target
  // folder.
  EXPECT_FALSE(fs::exists(home() / "evil"));
  EXPECT_FALSE(fs::exists(home().parent_path() / "evil"));
}

TEST_F(UnpackTest, RefusesWritingThroughALinkToAFolderOutside) {
  // Each entry looks harmless alone; together the second one would land in
  // the link's target. The link itself already fails the check.
  auto archive = TarBuilder().symlink("dir", "../../").file("dir/evil", "x").finish();
  // The whole archive fails, so the file entry after the link is never written.
  EXPECT_FALSE(unpack_tar_gz(archive, into));
  EXPECT_FALSE(fs::exists(home() / "evil"));
}

TEST_F(UnpackTest, ReportsDamagedArchives) {
  auto archive = TarBuilder().folder("app").file("app/a", std::string(100000, 'a')).finish();
  // Text that is no archive and an archive cut in half both fail with the same prefix, followed by
  // the detail.
  for (const std::string& damaged : {std::string("not an archive at all"), archive.substr(0, archive.size() / 2)}) {
    auto unpacked = unpack_tar_gz(damaged, into);
    ASSERT_FALSE(unpacked);
    EXPECT_TRUE(unpacked.error().starts_with("the update package could not be unpacked: ")) << unpacked.error();
  }
}

}  // namespace
}  // namespace dp::updates
