/*
 * Tests for the calls that start outside programs: open_url, open_notes_folder, open_note_file and
 * copy_text. The fixture puts shell stubs for xdg-open and xclip in place, and they record their
 * arguments or standard input as files under the test home. opened() waits until a given number of
 * records have been finished and decodes them. Each refusal test then opens a known address and
 * expects exactly one record, so the refused call is shown to have started nothing.
 */
#include "lib/external.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/stub_tools.h"

namespace dp {
namespace {

namespace fs = std::filesystem;

class External : public testing::StubTools {
 protected:
  // Both stubs write to a .tmp name and then rename it, so a record becomes visible only once it
  // is whole; the xdg-open record name carries the shell's process id, so concurrent starts get
  // separate files.
  void SetUp() override {
    StubTools::SetUp();
    // Each start leaves one file: the argument count, then each argument, NUL-separated.
    stub("xdg-open", "out=\"$HOME/opened.$$\"; printf '%s\\0' \"$#\" \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"");
    // xclip exits with status 3 unless its first two arguments are "-selection clipboard";
    // copy_text ignores the status, so wrong arguments show up as a missing clipboard file.
    stub("xclip", "[ \"$1 $2\" = \"-selection clipboard\" ] || exit 3; cat > \"$HOME/clipboard.tmp\"; "
                  "mv \"$HOME/clipboard.tmp\" \"$HOME/clipboard\"");
  }

  // The argument lists xdg-open was started with, once `count` starts have finished.
  std::vector<std::vector<std::string>> opened(std::size_t count) {
    std::vector<fs::path> files;
    EXPECT_TRUE(eventually([&] {
      // Each retry rescans the folder from scratch, or earlier finds would be counted twice.
      files.clear();
      for (const auto& entry : fs::directory_iterator(home()))
        if (entry.path().filename().string().starts_with("opened.") && entry.path().extension() != ".tmp")
          files.push_back(entry.path());
      // At least count, not exactly count: extra starts are returned, and callers check the size.
      return files.size() >= count;
    }));
    std::vector<std::vector<std::string>> calls;
    for (const auto& file : files) {
      std::vector<std::string> fields;
      std::string text = read(file);
      for (std::size_t start = 0; start < text.size();) {
        auto end = text.find('\0', start);
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
      }
      calls.push_back(std::vector<std::string>(fields.begin() + 1, fields.end()));
      // The leading count proves that no argument was lost, including empty ones.
      EXPECT_EQ(fields.at(0), std::to_string(calls.back().size()));
    }
    return calls;
  }
};

class OpenableAddresses : public External, public ::testing::WithParamInterface<std::string> {};

TEST_P(OpenableAddresses, ReachTheOpenerUnchangedAsItsOnlyArgument) {
  ASSERT_TRUE(open_url(GetParam()));
  auto calls = opened(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::vector<std::string>{GetParam()});
}

// Spaces, quotes and shell syntax must arrive as one unchanged argument, which shows the address
// is not split or run by a shell.
INSTANTIATE_TEST_SUITE_P(Table, OpenableAddresses,
                         ::testing::Values("https://example.com/a/b?q=1&r=%20x#frag", "http://example.com",
                                           "mailto:", "mailto:someone@example.com?subject=Hi there",
                                           "https://example.com/$(touch pwned);`id`|cat 'x'",
                                           "https://example.com/\xc3\xa9t\xc3\xa9"));

class RefusedAddresses : public External, public ::testing::WithParamInterface<std::string> {};

TEST_P(RefusedAddresses, AreNamedInTheErrorAndStartNothing) {
  auto result = open_url(GetParam());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "not opening " + GetParam());
  // An address that is opened afterwards is the only start there was.
  ASSERT_TRUE(open_url("https://example.com/after"));
  auto calls = opened(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::vector<std::string>{"https://example.com/after"});
}

// These are refused: upper- or mixed-case schemes, other schemes, an empty address, a leading
// blank, "mailto" without its colon, a single slash, and a bare path.
INSTANTIATE_TEST_SUITE_P(Table, RefusedAddresses,
                         ::testing::Values("HTTPS://example.com", "Http://example.com", "file:///etc/passwd",
                                           "javascript:alert(1)", "", " https://example.com", "mailto",
                                           "https:/example.com", "/home/someone/notes"));

// Removing the stub and narrowing PATH to the stubs leaves no xdg-open to start; the error is the
// system's text for the missing file.
TEST_F(External, OpeningFailsWithTheSystemsTextWhenTheOpenerIsMissing) {
  fs::remove(bin() / "xdg-open");
  only_stubs_on_path();
  auto result = open_url("https://example.com");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "No such file or directory");
}

// The folder is recreated on each call, and both starts receive its path.
TEST_F(External, NotesFolderIsMadeAgainWhenMissingAndOpened) {
  auto folder = home() / ".local/share/app.driftpocket.Driftpocket/notes";
  ASSERT_TRUE(open_notes_folder());
  ASSERT_TRUE(fs::is_directory(folder));
  fs::remove_all(folder);  // deleted by hand
  ASSERT_TRUE(open_notes_folder());
  EXPECT_TRUE(fs::is_directory(folder));
  auto calls = opened(2);
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls) EXPECT_EQ(call, std::vector<std::string>{folder.string()});
}

// A plain file in place of the parent makes creating the folder fail; find is used because the
// message may carry more than the system's text.
TEST_F(External, NotesFolderThatCannotBeMadeFailsWithTheSystemsTextAndOpensNothing) {
  fs::create_directories(home() / ".local/share");
  std::ofstream(home() / ".local/share/app.driftpocket.Driftpocket") << "a file in the folder's place";
  auto result = open_notes_folder();
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("Not a directory"), std::string::npos) << result.error();
  ASSERT_TRUE(open_url("https://example.com/after"));
  EXPECT_EQ(opened(1).size(), 1u);
}

struct ClipboardCase {
  std::string name;
  std::string text;
};

class CopiedTexts : public External, public ::testing::WithParamInterface<ClipboardCase> {};

TEST_P(CopiedTexts, ReachTheClipboardToolByteForByte) {
  ASSERT_TRUE(copy_text(GetParam().text));
  // copy_text waits for the tool, so its output is complete on return.
  EXPECT_EQ(read(home() / "clipboard"), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CopiedTexts,
    ::testing::Values(ClipboardCase{"empty", ""}, ClipboardCase{"ascii", "https://example.com/a?b=c"},
                      ClipboardCase{"non_ascii", "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac "
                                                 "\xf0\x9f\x93\x8c\nline two\ttab"},
                      // Larger than a pipe holds, so the write is split into many partial writes.
                      ClipboardCase{"four_mebibytes", std::string(4 << 20, 'x') + "end"}),
    [](const auto& info) { return info.param.name; });

// With WAYLAND_DISPLAY set, wl-copy gets the text, and the absent clipboard file shows xclip was
// not run.
TEST_F(External, ClipboardUsesWlCopyUnderWayland) {
  stub("wl-copy", "cat > \"$HOME/wayland-clipboard\"");
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  ASSERT_TRUE(copy_text("from wayland"));
  EXPECT_EQ(read(home() / "wayland-clipboard"), "from wayland");
  EXPECT_FALSE(fs::exists(home() / "clipboard"));
}

// Four mebibytes exceed what the pipe holds, so writing to a tool that has exited fails with
// "Broken pipe" instead of ending the test process; a working stub then proves later copies still
// succeed.
TEST_F(External, AToolThatQuitsWithoutReadingFailsTheCopyButNotTheProcess) {
  stub("xclip", "exit 0");
  auto result = copy_text(std::string(4 << 20, 'x'));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Broken pipe");
  // The program is still here, and the next copy works.
  stub("xclip", "cat > \"$HOME/clipboard\"");
  EXPECT_TRUE(copy_text("again"));
  EXPECT_EQ(read(home() / "clipboard"), "again");
}

TEST_F(External, CopyFailsWithTheSystemsTextWhenTheToolIsMissing) {
  fs::remove(bin() / "xclip");
  only_stubs_on_path();
  auto result = copy_text("text");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "No such file or directory");
}

// Exit status 7 still counts as success once the text was written.
TEST_F(External, TheToolsExitStatusIsNotExamined) {
  stub("xclip", "cat > \"$HOME/clipboard\"; exit 7");
  EXPECT_TRUE(copy_text("kept"));
  EXPECT_EQ(read(home() / "clipboard"), "kept");
}

// Notes live in one subfolder per list, and open_note_file finds each note by id in whichever list
// it is in.
TEST_F(External, NoteFileIsOpenedWhereverItsListIs) {
  auto notes = home() / ".local/share/app.driftpocket.Driftpocket/notes";
  fs::create_directories(notes / "today");
  fs::create_directories(notes / "someday");
  std::ofstream(notes / "today/first.md") << "# First\n";
  std::ofstream(notes / "someday/later.md") << "# Later\n";
  ASSERT_TRUE(open_note_file("first"));
  ASSERT_TRUE(open_note_file("later"));
  // The two starts may finish in either order.
  auto calls = opened(2);
  // Sorting makes the order fixed: "someday" comes before "today".
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<std::vector<std::string>>{{(notes / "someday/later.md").string()},
                                                           {(notes / "today/first.md").string()}}));
}

TEST_F(External, NoteFileThatIsMissingOrMisnamedIsRefusedAndOpensNothing) {
  // These cover a well-formed id with no note, a path that climbs out of the folder, and an empty
  // id, each with its exact error.
  const std::pair<std::string, std::string> cases[] = {
      {"gone", "no note with id: gone"},
      {"../../../../etc/passwd", "invalid note id: ../../../../etc/passwd"},
      {"", "invalid note id: "},
  };
  for (const auto& [id, error] : cases) {
    auto result = open_note_file(id);
    ASSERT_FALSE(result) << id;
    EXPECT_EQ(result.error(), error);
  }
  ASSERT_TRUE(open_url("https://example.com/after"));
  EXPECT_EQ(opened(1).size(), 1u);
}

}  // namespace
}  // namespace dp
