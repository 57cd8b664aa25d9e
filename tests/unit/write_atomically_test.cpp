// Writes go through fresh temporary files: nothing planted in a folder is
// written through, and what a crash leaves behind is cleared on the next read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "notes/card_store.h"
#include "notes/files.h"
#include "notes/order_file.h"
#include "notes/temporary_file.h"
#include "settings/settings.h"
#include "support/data_folder.h"

namespace dp::notes {
namespace {

namespace fs = std::filesystem;

// Names of a folder's entries, sorted so they compare equal whatever order the listing returns.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Reads the whole file byte for byte; a missing file gives an empty string.
std::string text_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

unsigned current_umask() {
  // The umask can only be read by setting it, so it is set to 0 here and put back at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// ---- links planted where a temporary file used to be made ----

enum class Link { symbolic, hard };

struct PlantCase {
  std::string name;
  Link link;
  // Where the link is created, inside the data folder.
  std::string planted;  // relative to the data folder
  // The file the write is meant to produce, checked afterwards.
  std::string target;   // the file the writer is meant to write
  // Runs one of the writers and reports whether it succeeded.
  std::function<bool()> write;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const PlantCase& c, std::ostream* out) { *out << c.name; }

class PlantedLink : public testing::DataFolderTest, public ::testing::WithParamInterface<PlantCase> {};

TEST_P(PlantedLink, LeavesTheLinkedFileAloneAndStillSaves) {
  const auto& c = GetParam();
  fs::create_directories(data() / "notes/today");
  fs::create_directories(data() / "notes/someday");
  // A file outside the data folder that the planted link reaches.
  const fs::path outside = home() / ".bashrc";
  std::ofstream(outside) << "export PATH=/usr/bin\n";
  if (c.link == Link::symbolic)
    fs::create_symlink(outside, data() / c.planted);
  else
    fs::create_hard_link(outside, data() / c.planted);

  // The write must succeed despite the link in its way.
  ASSERT_TRUE(c.write());
  // The linked file outside is never written through.
  EXPECT_EQ(text_of(outside), "export PATH=/usr/bin\n");
  struct stat info {};
  // lstat, so a symlink left at the target is seen as the link itself and fails the regular-file
  // check.
  ASSERT_EQ(::lstat((data() / c.target).c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // One link means the target is a new file, not one sharing its inode with the outside file.
  EXPECT_EQ(info.st_nlink, 1u);
}

const auto kSave = [] {
  // A fresh record of seen versions, so the save does not meet an earlier version of the card.
  SeenVersions seen;
  return bool(save_note(seen, "card-1", "today", "# Milk\n"));
};
const auto kOrder = [] { return bool(set_order("someday", {"a", "b"})); };
const auto kSettings = [] { return bool(settings::save_settings({"Alt+KeyN", "dark", 3.0})); };

INSTANTIATE_TEST_SUITE_P(
    Table, PlantedLink,
    ::testing::Values(
        PlantCase{"symlink_at_card_tmp", Link::symbolic, "notes/today/card-1.tmp", "notes/today/card-1.md", kSave},
        PlantCase{"hard_link_at_card_tmp", Link::hard, "notes/today/card-1.tmp", "notes/today/card-1.md", kSave},
        PlantCase{"symlink_at_order_tmp", Link::symbolic, "order.tmp", "order.json", kOrder},
        PlantCase{"hard_link_at_order_tmp", Link::hard, "order.tmp", "order.json", kOrder},
        PlantCase{"symlink_at_settings_tmp", Link::symbolic, "settings.tmp", "settings.json", kSettings},
        PlantCase{"hard_link_at_settings_tmp", Link::hard, "settings.tmp", "settings.json", kSettings},
        // The file itself as a link: the save replaces the link, not what it points at.
        PlantCase{"symlink_at_the_card_itself", Link::symbolic, "notes/today/card-1.md", "notes/today/card-1.md",
                  kSave},
        PlantCase{"hard_link_at_the_card_itself", Link::hard, "notes/today/card-1.md", "notes/today/card-1.md",
                  kSave}),
    [](const auto& info) { return info.param.name; });

// ---- the written file ----

class WriteAtomically : public testing::DataFolderTest {};

TEST_F(WriteAtomically, ReplacesWholeWithTheUsualModeAndLeavesNoTemporaryFile) {
  put("notes/today/x.md", "old");
  // Writes over an existing file.
  ASSERT_TRUE(write_atomically(data() / "notes/today/x.md", "new"));
  EXPECT_EQ(read("notes/today/x.md"), "new");
  // No temporary file remains beside the target.
  EXPECT_EQ(entries(data() / "notes/today"), std::vector<std::string>{"x.md"});
  struct stat info {};
  ASSERT_EQ(::stat((data() / "notes/today/x.md").c_str(), &info), 0);
  // Temporary files are created 0600, yet the written file ends with the usual mode for new files
  // under the current umask.
  EXPECT_EQ(info.st_mode & 07777, 0666 & ~current_umask());
}

TEST_F(WriteAtomically, FailedRenameKeepsTheTargetAndRemovesTheTemporaryFile) {
  // A directory with content at the target path makes the final rename fail.
  fs::create_directories(data() / "notes/today/y.md/inside");
  auto written = write_atomically(data() / "notes/today/y.md", "text");
  ASSERT_FALSE(written);
  // The error is the system message text for the failure.
  EXPECT_EQ(written.error(), std::make_error_code(std::errc::is_a_directory).message());
  // The temporary file was removed and the directory left in place.
  EXPECT_EQ(entries(data() / "notes/today"), std::vector<std::string>{"y.md"});

  // A missing parent folder fails before any file is made.
  auto missing = write_atomically(data() / "no/such/folder/z.md", "text");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), std::make_error_code(std::errc::no_such_file_or_directory).message());
}

TEST_F(WriteAtomically, TemporaryNamesDifferEachTime) {
  fs::create_directories(data());
  // The temporary file is created relative to an open descriptor of its folder.
  FileDescriptor folder(::open(data().c_str(), O_RDONLY | O_DIRECTORY));
  auto first = create_temporary_sibling(folder.get(), "order.json");
  auto second = create_temporary_sibling(folder.get(), "order.json");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->name, second->name);
  EXPECT_TRUE(is_temporary_name(first->name)) << first->name;
  struct stat info {};
  ASSERT_EQ(::fstat(first->file.get(), &info), 0);
  // Created readable and writable by the owner only.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// ---- leftovers of a crash ----

TEST(TemporaryName, RecognisesOnlyTheNamesItMakes) {
  // A name of ours is a dot, the target's name, a dot, twelve characters from the random alphabet,
  // and ".tmp".
  const std::pair<std::string, bool> cases[] = {
      {".card-1.md.Ab3dEf9hIjK0.tmp", true},
      {".settings.json.ABCDEFGHIJKL.tmp", true},
      {"card-1.tmp", false},                      // the fixed name of old, never ours to remove
      {"order.tmp", false},
      {".card-1.md.Ab3dEf9hIjK.tmp", false},      // random part too short
      {".card-1.md.Ab3dEf9hIj_0.tmp", false},     // not from the alphabet
      {"x.card-1.md.Ab3dEf9hIjK0.tmp", false},    // not hidden
      {"..Ab3dEf9hIjK0.tmp", false},              // no target name
      {".card-1.md.Ab3dEf9hIjK0.tmp.md", false},
      {"notes.tmp", false},
  };
  for (const auto& [name, ours] : cases) EXPECT_EQ(is_temporary_name(name), ours) << name;
}

// Listing clears only names of our pattern, in every list folder; other .tmp files remain.
TEST_F(WriteAtomically, ListingRemovesLeftoversFromListFoldersAndNothingElse) {
  put("notes/today/.a.md.Ab3dEf9hIjK0.tmp", "half");
  put("notes/someday/.b.md.ZZZZZZZZZZZZ.tmp", "half");
  put("notes/today/a.md", "# A\n");
  put("notes/today/a.tmp", "someone else's");
  put("notes/today/.hidden.tmp", "someone else's");
  SeenVersions seen;
  ASSERT_TRUE(list_notes(seen));
  EXPECT_EQ(entries(data() / "notes/today"), (std::vector<std::string>{".hidden.tmp", "a.md", "a.tmp"}));
  // The leftover was the only entry here.
  EXPECT_TRUE(entries(data() / "notes/someday").empty());
}

// Loading the settings clears leftovers of the data folder's own files but keeps "settings.tmp",
// which is not of our pattern.
TEST_F(WriteAtomically, StartUpRemovesLeftoversFromTheDataFolder) {
  put(".settings.json.Ab3dEf9hIjK0.tmp", "{");
  put(".order.json.Ab3dEf9hIjK0.tmp", "[");
  put("settings.json", R"({"theme":"dark"})");
  put("settings.tmp", "someone else's");
  EXPECT_EQ(settings::load_settings().theme, "dark");
  EXPECT_EQ(entries(data()), (std::vector<std::string>{"settings.json", "settings.tmp"}));
}

}  // namespace
}  // namespace dp::notes
