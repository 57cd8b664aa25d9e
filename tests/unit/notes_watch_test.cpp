// The notes folders watched through the fake platform: other programs'
// changes are announced once per burst, the host's own writes never.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "lib/bridge.h"
#include "lib/notes_watch.h"
#include "settings/app.h"
#include "support/data_folder.h"
#include "support/fake_platform.h"

namespace dp {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class NotesWatch : public testing::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    app.state = std::make_unique<AppState>(settings::Settings{});
    start_notes_watch(app);
  }

  fs::path card(const std::string& list, const std::string& id) const {
    return data() / "notes" / list / (id + ".md");
  }
  Json call(std::string_view command, const Json& args = Json::object()) {
    auto answer = dispatch(app, command, args);
    EXPECT_TRUE(answer) << command << ": " << (answer ? "" : answer.error());
    return answer ? *answer : Json();
  }
  // Reports entries as the system would and lets the coalescing delay pass.
  std::size_t announcements_after(std::initializer_list<fs::path> entries) {
    platform.events.clear();
    for (const auto& entry : entries) platform.change_in(entry);
    platform.advance(150ms);
    return static_cast<std::size_t>(std::count_if(platform.events.begin(), platform.events.end(),
                                                  [](const auto& event) { return event.name == "notes-changed"; }));
  }

  testing::FakePlatform platform;
  App app{platform};
};

TEST_F(NotesWatch, WatchesTheNotesFolderAndBothLists) {
  EXPECT_EQ(platform.watched_folders,
            (std::vector<fs::path>{data() / "notes", data() / "notes/today", data() / "notes/someday"}));
}

TEST_F(NotesWatch, TheHostsOwnWritesAreNotAnnounced) {
  put("notes/l.md", "# Loose\n");
  put("notes/someday/s.md", "# S\n");
  call("list_notes");  // adopts the loose card into today
  call("save_note", {{"id", "n"}, {"list", "today"}, {"content", "# New"}});
  call("save_note", {{"id", "n"}, {"list", "today"}, {"content", "# New, again"}});
  call("move_note", {{"id", "s"}, {"list", "today"}});
  call("delete_note", {{"id", "l"}});
  call("set_order", {{"list", "today"}, {"ids", Json::array({"s", "n"})}});
  EXPECT_EQ(announcements_after({data() / "notes/l.md", card("today", "l"), card("today", "n"),
                                 data() / "notes/today/n.tmp", card("someday", "s"), card("today", "s")}),
            0u);
}

TEST_F(NotesWatch, OutsideChangesAreAnnouncedOncePerBurst) {
  put("notes/today/a.md", "# A\n");
  put("notes/today/b.md", "# B\n");
  call("list_notes");

  std::ofstream(card("today", "a"), std::ios::app) << "appended\n";
  platform.events.clear();
  platform.change_in(card("today", "a"));
  platform.advance(100ms);
  platform.change_in(card("today", "a"));
  fs::remove(card("today", "b"));
  platform.change_in(card("today", "b"));
  platform.advance(49ms);
  EXPECT_TRUE(platform.events.empty());
  platform.advance(1ms);
  EXPECT_EQ(platform.event_names(), std::vector<std::string>{"notes-changed"});
  EXPECT_EQ(platform.events[0].payload, Json(nullptr));

  // Once the page has listed again, the same entries are quiet.
  call("list_notes");
  EXPECT_EQ(announcements_after({card("today", "a"), card("today", "b")}), 0u);
  // A card added by another program, in a list or loose in the notes folder.
  put("notes/someday/c.md", "# C\n");
  EXPECT_EQ(announcements_after({card("someday", "c")}), 1u);
  put("notes/d.md", "# D\n");
  EXPECT_EQ(announcements_after({data() / "notes/d.md"}), 1u);
  // Files that cannot be cards are no change to the board.
  put("notes/today/e.tmp", "x");
  EXPECT_EQ(announcements_after({data() / "notes/today/e.tmp"}), 0u);
}

// The guard keeps the other text as a new card and says so at once; the
// watcher's reports of the same files add nothing.
TEST_F(NotesWatch, ASaveThatKeptAnOutsideVersionIsAnnouncedOnce) {
  put("notes/today/a.md", "# A\n");
  call("list_notes");
  std::ofstream(card("today", "a"), std::ios::app) << "appended\n";
  platform.events.clear();
  auto saved = call("save_note", {{"id", "a"}, {"list", "today"}, {"content", "# A\ntyped\n"}});
  EXPECT_TRUE(saved.is_number_unsigned());
  EXPECT_EQ(platform.event_names(), std::vector<std::string>{"notes-changed"});

  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(data() / "notes/today")) entries.push_back(entry.path());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(announcements_after({entries[0], entries[1]}), 0u);
}

}  // namespace
}  // namespace dp
