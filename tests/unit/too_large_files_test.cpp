// No file on disk can stop the program: files past the read limit are left
// alone, and a too-large card is named to the user once.
#include <gtest/gtest.h>
#include <unistd.h>

#include "lib/bridge.h"
#include "notes/card_store.h"
#include "notes/files.h"
#include "settings/settings.h"
#include "support/data_folder.h"
#include "support/fake_app.h"

namespace dp {
namespace {

namespace fs = std::filesystem;

// Far past the read limit; put_sparse makes it a hole, so the test needs almost no disk space and
// reads back only zeros.
constexpr std::uint64_t kTerabyte = std::uint64_t{1} << 40;

class TooLargeFiles : public testing::DataFolderTest, protected testing::FakeApp {
 protected:
  // A file of the given size that takes no space: a hole, read as zero bytes.
  void put_sparse(const fs::path& relative, std::uint64_t size) {
    // The file is created empty and then extended with truncate, so every byte is a hole; calling
    // this again on the same path resets the file to the new size.
    put(relative, "");
    ASSERT_EQ(::truncate((data() / relative).c_str(), static_cast<off_t>(size)), 0);
  }
  std::uint64_t size_of(const fs::path& relative) { return fs::file_size(data() / relative); }
};

// Exactly kMaxFileBytes is still read whole, while one byte more fails. The failure text is
// compared with the standard library's message for file_too_large, so it matches whatever the
// system prints.
TEST_F(TooLargeFiles, ReadingStopsAtTheLimitWithTheSystemsText) {
  const std::string too_large = std::make_error_code(std::errc::file_too_large).message();
  const std::pair<std::uint64_t, bool> cases[] = {
      {notes::kMaxFileBytes, true}, {notes::kMaxFileBytes + 1, false}, {kTerabyte, false}};
  for (const auto& [size, readable] : cases) {
    put_sparse("f.md", size);
    auto file = notes::read_file(data() / "f.md");
    ASSERT_EQ(bool(file), readable) << size;
    if (file) {
      EXPECT_EQ(file->bytes.size(), size);
    } else {
      EXPECT_EQ(file.error(), too_large) << size;
    }
  }
}

TEST_F(TooLargeFiles, SparseTerabyteCardIsLeftOnDiskUnlistedAndNamed) {
  put("notes/today/small.md", "# Small\n");
  // Two too-large cards in different folders, one far over the limit and one a single byte over,
  // sit next to one card that fits.
  put_sparse("notes/today/huge.md", kTerabyte);
  put_sparse("notes/someday/also-huge.md", notes::kMaxFileBytes + 1);

  std::vector<fs::path> too_large;
  notes::SeenVersions seen;
  auto cards = notes::list_notes(seen, &too_large);
  ASSERT_TRUE(cards) << cards.error();
  ASSERT_EQ(cards->size(), 1u);
  EXPECT_EQ((*cards)[0].id, "small");
  // The paths are full paths under data(), and the vector compares in order.
  EXPECT_EQ(too_large, (std::vector<fs::path>{data() / "notes/today/huge.md", data() / "notes/someday/also-huge.md"}));
  // Listing never shrinks or removes a too-large file.
  EXPECT_EQ(size_of("notes/today/huge.md"), kTerabyte);
  EXPECT_EQ(size_of("notes/someday/also-huge.md"), notes::kMaxFileBytes + 1);
}

TEST_F(TooLargeFiles, ListNotesAnswersAndNamesEachTooLargeCardOnce) {
  put("notes/today/small.md", "# Small\n");
  put_sparse("notes/today/huge.md", kTerabyte);

  auto first = dispatch(app, "list_notes", Json::object());
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->size(), 1u);
  EXPECT_TRUE(platform.messages.empty());  // posted, so the answer goes out first
  // Only after the posted task runs does the one notice appear, naming the file's full path and
  // the 16 MiB limit.
  platform.run_posted();
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].first, "Some cards are too large to show");
  EXPECT_NE(platform.messages[0].second.find((data() / "notes/today/huge.md").string()), std::string::npos);
  EXPECT_NE(platform.messages[0].second.find("16 MiB"), std::string::npos);

  // Listed again (the page reloads): no second notice for the same file,
  // one for a file that newly grew too large.
  ASSERT_TRUE(dispatch(app, "list_notes", Json::object()));
  // A second listing of the same files posts no new notice, because the app remembers which files
  // it has already named.
  platform.run_posted();
  EXPECT_EQ(platform.messages.size(), 1u);
  put_sparse("notes/someday/later.md", kTerabyte);
  ASSERT_TRUE(dispatch(app, "list_notes", Json::object()));
  platform.run_posted();
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_NE(platform.messages[1].second.find("later.md"), std::string::npos);
  // The new notice names only the file that grew, not the one already named.
  EXPECT_EQ(platform.messages[1].second.find("huge.md"), std::string::npos);
}

// Oversized settings.json and order.json fail nothing: settings come back equal to a default
// Settings, and the cards still list.
TEST_F(TooLargeFiles, HugeSettingsAndOrderFilesReadAsDefaults) {
  put_sparse("settings.json", kTerabyte);
  put_sparse("order.json", kTerabyte);
  put("notes/today/a.md", "# A\n");
  EXPECT_EQ(settings::load_settings(), settings::Settings{});
  notes::SeenVersions seen;
  auto cards = notes::list_notes(seen);
  ASSERT_TRUE(cards);
  EXPECT_EQ(cards->size(), 1u);
}

TEST_F(TooLargeFiles, StrayExceptionInACommandBecomesItsErrorText) {
  // The command throws instead of returning a failure; run_command turns the exception into an
  // error made of the command's name, a colon and the exception's what() text.
  const Command throwing{"boom", [](App&, const Args&) -> Result<Json> { throw std::bad_alloc(); }};
  auto answer = run_command(throwing, app, Json::object());
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "boom: std::bad_alloc");
}

}  // namespace
}  // namespace dp
