/*
 * Tests is_utf8 on well-formed and refused byte sequences, with one test instance per named case.
 * Each case is checked at every start offset from 0 to 40 and with several tail lengths, so the
 * answer must not depend on where the sequence falls.
 */
#include <gtest/gtest.h>

#include <string>

#include "notes/utf8.h"

namespace dp::notes {
namespace {

// name labels the instance and its printout; valid is the expected answer.
struct Utf8Case {
  std::string name;
  std::string bytes;
  bool valid;
};

// Makes gtest print the case by its name rather than by its raw bytes.
void PrintTo(const Utf8Case& c, std::ostream* out) { *out << c.name; }

class Utf8Check : public ::testing::TestWithParam<Utf8Case> {};

// The reader skips plain ASCII in blocks, so every case is also tried with
// ASCII around it that puts it across each block edge.
TEST_P(Utf8Check, JudgesTheSequenceWhereverItLies) {
  const auto& c = GetParam();
  for (std::size_t before = 0; before <= 40; ++before)
    for (std::size_t after : {0u, 1u, 7u, 40u}) {
      // With 0 to 40 leading a bytes and 0, 1, 7 or 40 trailing b bytes, each case is tried in 164
      // placements.
      std::string text = std::string(before, 'a') + c.bytes + std::string(after, 'b');
      EXPECT_EQ(is_utf8(text), c.valid) << before << " bytes before, " << after << " after";
    }
}

// Every sequence here must be accepted, including the empty string and the sequences right at the
// range edges their names give.
INSTANTIATE_TEST_SUITE_P(
    WellFormed, Utf8Check,
    ::testing::Values(Utf8Case{"nothing", "", true}, Utf8Case{"two_bytes_lowest", "\xc2\x80", true},
                      Utf8Case{"two_bytes", "\xc3\xa9", true}, Utf8Case{"three_bytes_lowest", "\xe0\xa0\x80", true},
                      Utf8Case{"three_bytes", "\xe2\x82\xac", true},
                      Utf8Case{"below_the_surrogates", "\xed\x9f\xbf", true},
                      Utf8Case{"above_the_surrogates", "\xee\x80\x80", true},
                      Utf8Case{"four_bytes_lowest", "\xf0\x90\x80\x80", true},
                      Utf8Case{"four_bytes", "\xf0\x9d\x84\x9e", true},
                      Utf8Case{"highest_code_point", "\xf4\x8f\xbf\xbf", true},
                      Utf8Case{"many_in_a_row", std::string(30, 'x') + "\xd0\x9f\xd1\x80\xd0\xb8\xe4\xbd\xa0", true}),
    [](const auto& info) { return info.param.name; });

// Every sequence here must be refused: overlong forms, surrogates, values past the highest code
// point, bad lead bytes, and cut-off or interrupted sequences. The literal "\xc3" "A" is split in
// two because \xc3A would be read as a single hex escape.
INSTANTIATE_TEST_SUITE_P(
    Refused, Utf8Check,
    ::testing::Values(Utf8Case{"lone_continuation", "\x80", false}, Utf8Case{"overlong_two_bytes", "\xc0\x80", false},
                      Utf8Case{"overlong_two_bytes_highest", "\xc1\xbf", false},
                      Utf8Case{"overlong_three_bytes", "\xe0\x9f\xbf", false},
                      Utf8Case{"surrogate", "\xed\xa0\x80", false},
                      Utf8Case{"overlong_four_bytes", "\xf0\x8f\xbf\xbf", false},
                      Utf8Case{"above_the_highest_code_point", "\xf4\x90\x80\x80", false},
                      Utf8Case{"lead_byte_never_used", "\xf5\x80\x80\x80", false},
                      Utf8Case{"byte_ff", "\xff", false}, Utf8Case{"cut_off_three_bytes", "\xe2\x82", false},
                      Utf8Case{"cut_off_four_bytes", "\xf0\x9d\x84", false},
                      Utf8Case{"ascii_where_a_continuation_belongs", "\xc3" "A", false},
                      Utf8Case{"after_many_good_ones", "\xd0\x9f\xd1\x80\xd0\xb8\xe4\xbd\xa0\xa0", false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace dp::notes
