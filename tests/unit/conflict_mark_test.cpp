// The mark the host writes into a card it keeps as another version: the
// page's own front matter rules, the rest of the text byte for byte.
#include <gtest/gtest.h>

#include "base/sha1.h"
#include "notes/conflict_mark.h"
#include "notes/text_stamp.h"

namespace dp::notes {
namespace {

const ConflictMark kMark{"groceries", 1'734'440'765'432};
const std::string kLines = "conflict-of: groceries\nconflict-at: 2024-12-17T13:06:05Z\n";

struct MarkCase {
  std::string name;
  std::string text;
  std::string marked;
};

void PrintTo(const MarkCase& c, std::ostream* out) { *out << c.name; }

class ConflictMarkText : public ::testing::TestWithParam<MarkCase> {};

TEST_P(ConflictMarkText, GoesFirstInTheFrontMatter) { EXPECT_EQ(with_conflict_mark(GetParam().text, kMark), GetParam().marked); }

INSTANTIATE_TEST_SUITE_P(
    Table, ConflictMarkText,
    ::testing::Values(
        MarkCase{"no_front_matter", "# Groceries\n\nmilk", "---\n" + kLines + "---\n# Groceries\n\nmilk"},
        MarkCase{"empty_text", "", "---\n" + kLines + "---\n"},
        MarkCase{"front_matter", "---\ncolor: mint\n---\n# G", "---\n" + kLines + "color: mint\n---\n# G"},
        MarkCase{"front_matter_alone", "---\ncolor: mint\n---", "---\n" + kLines + "color: mint\n---"},
        MarkCase{"blank_front_matter_line", "---\n\n---\n# G", "---\n" + kLines + "\n---\n# G"},
        // A fence as the block's first line is a line of it; after the mark
        // it would close the block and put "x: y" into the card's text.
        MarkCase{"fence_as_first_front_matter_line", "---\n---\nx: y\n---\n# G",
                 "---\n---\n" + kLines + "x: y\n---\n# G"},
        // "\r" then "\n" would be one line break: the blank line would go.
        MarkCase{"cr_fence_then_a_blank_lf_line", "---\r---\r\n\nx: y\r---\r# G",
                 "---\r---\r\nconflict-of: groceries\rconflict-at: 2024-12-17T13:06:05Z\r\n\nx: y\r---\r# G"},
        MarkCase{"fence_first_with_cr_line_ends", "---\r---\r&\r---",
                 "---\r---\rconflict-of: groceries\rconflict-at: 2024-12-17T13:06:05Z\r&\r---"},
        MarkCase{"crlf_kept", "---\r\ncolor: mint\r\n---\r\n# G\r\nx",
                 "---\r\nconflict-of: groceries\r\nconflict-at: 2024-12-17T13:06:05Z\r\ncolor: mint\r\n---\r\n# G\r\nx"},
        MarkCase{"earlier_mark_replaced",
                 "---\nconflict-of: older\nnote: kept\nconflict-at: 2020-01-01T00:00:00Z\n---\n# G",
                 "---\n" + kLines + "note: kept\n---\n# G"},
        // Lines that only look like the keys stay.
        MarkCase{"indented_key_stays", "---\n  conflict-of: x\n---\n# G", "---\n" + kLines + "  conflict-of: x\n---\n# G"},
        // Not front matter as the page reads it: a block of its own goes first.
        MarkCase{"fences_without_a_line_between", "---\n---\n# G", "---\n" + kLines + "---\n---\n---\n# G"},
        MarkCase{"never_closed", "---\ncolor: mint\n# G", "---\n" + kLines + "---\n---\ncolor: mint\n# G"},
        MarkCase{"closing_fence_with_a_blank", "---\nx: y\n--- \n# G", "---\n" + kLines + "---\n---\nx: y\n--- \n# G"},
        MarkCase{"rule_in_the_body", "# G\n\n---\nx\n---", "---\n" + kLines + "---\n# G\n\n---\nx\n---"}),
    [](const auto& info) { return info.param.name; });

// Reading the mark back gives the text as it was before it was marked.
TEST_P(ConflictMarkText, ReadsBackAsTheCardItNamesAndTheTextUnmarked) {
  auto read = read_conflict_mark(GetParam().marked);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->of, "groceries");
  // An earlier mark was replaced: the rest of its front matter stays.
  const std::string& text = GetParam().name == "earlier_mark_replaced" ? "---\nnote: kept\n---\n# G" : GetParam().text;
  EXPECT_EQ(read->unmarked, text);
}

// The page takes every blank off the id's ends (JavaScript's trim()): the
// host must find the card the page names.
TEST(ConflictMarkRead, TheIdIsReadWithoutBlanksAsThePageReadsIt) {
  for (std::string line : {"conflict-of: groceries", "conflict-of:groceries", "conflict-of:\tgroceries\t",
                           "conflict-of: groceries\f\f", "conflict-of:\v groceries \xC2\xA0",
                           "conflict-of:\xE2\x80\x83groceries\xE3\x80\x80\xEF\xBB\xBF"}) {
    auto read = read_conflict_mark("---\n" + line + "\n---\n# G");
    ASSERT_TRUE(read) << line;
    EXPECT_EQ(read->of, "groceries") << line;
  }
  auto inner = read_conflict_mark("---\nconflict-of: gro ceries\n---\n");
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->of, "gro ceries");
}

TEST(ConflictMarkRead, ATextWithoutAMarkHasNone) {
  for (std::string text : {"", "# G", "---\ncolor: mint\n---\n# G", "# G\n\n---\nconflict-of: x\n---",
                           "---\n  conflict-of: x\n---\n# G", "---\nconflict-of: x\n# never closed"})
    EXPECT_FALSE(read_conflict_mark(text)) << text;
}

TEST(ConflictMarkTime, IsTheSecondInUtc) {
  EXPECT_EQ(with_conflict_mark("", {"a", 0}), "---\nconflict-of: a\nconflict-at: 1970-01-01T00:00:00Z\n---\n");
  EXPECT_EQ(with_conflict_mark("", {"a", 951'782'399'999}),
            "---\nconflict-of: a\nconflict-at: 2000-02-28T23:59:59Z\n---\n");
}

std::string hex(const Sha1Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (auto byte : digest) {
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0f];
  }
  return out;
}

// The page computes the same stamps (tests/web/text-stamp.test.js).
TEST(TextStamp, IsFnv1aOfTheBytes) {
  EXPECT_EQ(text_stamp(""), 2166136261u);
  EXPECT_EQ(text_stamp("#"), 638357778u);
  EXPECT_EQ(text_stamp("# Groceries\n\n- [ ] milk"), 733218609u);
  EXPECT_EQ(text_stamp("caf\xc3\xa9 \xf0\x9f\x98\x80"), 3693638546u);
}

TEST(Sha1, KnownDigests) {
  EXPECT_EQ(hex(sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(hex(sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(hex(sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  // 55, 56 and 64 bytes: the padding's edges.
  EXPECT_EQ(hex(sha1(std::string(55, 'a'))), "c1c8bbdc22796e28c0e15163d20899b65621d65a");
  EXPECT_EQ(hex(sha1(std::string(56, 'a'))), "c2db330f6083854c99d4b5bfb6e8f29f201be699");
  EXPECT_EQ(hex(sha1(std::string(64, 'a'))), "0098ba824b5c16427bd7a1122a5a442a25ec644d");
  EXPECT_EQ(hex(sha1(std::string(1'000'000, 'a'))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

}  // namespace
}  // namespace dp::notes
