// The packaging step's marker: written into a built executable, read back by it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/process.h"

namespace fs = std::filesystem;

namespace dp::updates {
namespace {

using testing::run_process;

// The probe is copied into a fresh temporary folder, so the marking script rewrites the copy and
// the built probe stays unmarked.
TEST(PackagingTest, TheBundleKindIsWrittenIntoTheExecutable) {
  std::string pattern = (fs::temp_directory_path() / "driftpocket-marker-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  fs::path folder = pattern;
  fs::path probe = folder / "probe";
  fs::copy_file(DRIFTPOCKET_BUNDLE_KIND_PROBE, probe);

  // A copy that has not been marked yet prints "none".
  EXPECT_EQ(run_process({probe.string()}).output, "none\n");
  const std::string mark = DRIFTPOCKET_SCRIPTS "/mark-bundle-kind";
  // The long kind is marked first and the short one after it, so the second read shows that a
  // shorter mark fully replaces a longer one and leaves none of its tail.
  for (const char* kind : {"tarball-with-a-long-name", "tar"}) {
    auto marked = run_process({mark, probe.string(), kind});
    ASSERT_EQ(marked.exit_code, 0) << marked.output;
    EXPECT_EQ(run_process({probe.string()}).output, std::string(kind) + "\n");
  }
  // Each refused kind must leave the last accepted mark, "tar", exactly as it was.
  for (const char* bad : {"Tar Ball", "a-kind-that-is-much-too-long-for-the-slot-1234"}) {
    auto refused = run_process({mark, probe.string(), bad});
    EXPECT_NE(refused.exit_code, 0) << bad;
    EXPECT_EQ(run_process({probe.string()}).output, "tar\n") << bad;
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace dp::updates
