/*
 * Checks parse_version and the ordering and equality of the Version values it returns. Ordered
 * pairs are compared in both directions, build metadata and a leading "v" are shown not to affect
 * equality, and malformed texts are shown to fail with one fixed message. The version() helper
 * lets a failed parse be reported while the comparison that uses it still runs.
 */
#include <gtest/gtest.h>

#include "updates/semver.h"

namespace dp::updates {
namespace {

// Uses EXPECT_TRUE rather than ASSERT_TRUE because gtest's ASSERT macros can only be used in
// functions returning void. A default Version is returned so the caller's comparison still runs.
Version version(const char* text) {
  auto parsed = parse_version(text);
  EXPECT_TRUE(parsed) << text;
  return parsed ? *parsed : Version{};
}

struct OrderCase {
  const char* lower;
  const char* higher;
};

// Each pair is strictly ordered; the list walks the semver.org precedence example
// and adds the cases where text order and number order differ.
TEST(SemverTest, OrdersBySemverPrecedence) {
  const OrderCase cases[] = {
      {"1.0.0", "2.0.0"},
      {"2.0.0", "2.1.0"},
      {"2.1.0", "2.1.1"},
      {"1.9.0", "1.10.0"},
      {"1.0.9", "1.0.10"},
      {"1.0.0-alpha", "1.0.0"},
      {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
      {"1.0.0-alpha.beta", "1.0.0-beta"},
      {"1.0.0-beta", "1.0.0-beta.2"},
      {"1.0.0-beta.2", "1.0.0-beta.11"},
      {"1.0.0-beta.11", "1.0.0-rc.1"},
      {"1.0.0-rc.1", "1.0.0"},
      {"1.0.0-rc.9", "1.0.0-rc.10"},
      {"1.0.0-1", "1.0.0-a"},
      {"1.0.0-Z", "1.0.0-a"},
      {"0.9.9", "1.0.0-alpha"},
  };
  for (const auto& c : cases) {
    // Both operator< and operator> are checked in both argument orders, so an operator that is
    // defined apart from the other is tested too.
    EXPECT_LT(version(c.lower), version(c.higher)) << c.lower << " < " << c.higher;
    EXPECT_GT(version(c.higher), version(c.lower)) << c.higher << " > " << c.lower;
  }
}

TEST(SemverTest, BuildMetadataDoesNotCount) {
  EXPECT_EQ(version("1.2.3+build.5"), version("1.2.3"));
  EXPECT_EQ(version("1.2.3-rc.1+a"), version("1.2.3-rc.1+b"));
  EXPECT_EQ(version("v1.2.3"), version("1.2.3"));
  EXPECT_EQ(version("1.2.3+exp.sha.5114f85").build, "exp.sha.5114f85");
}

TEST(SemverTest, RefusesWhatIsNotASemanticVersion) {
  // Covers leading zeros in the core numbers and in a numeric pre-release part, empty
  // dot-separated parts, empty suffixes, a fourth core number, surrounding spaces, and a major
  // number too long for the parser to accept.
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "1.2.3-", "1.2.3-01",
                           "1.2.3-a..b", "1.2.3+", "1.2.3+a_b", "a.b.c", "1.2.-3", " 1.2.3", "1.2.3 ",
                           "99999999999999999999.0.0"}) {
    auto parsed = parse_version(text);
    ASSERT_FALSE(parsed) << '"' << text << '"';
    // The message is the fixed prefix followed by the input exactly as given, so for the empty
    // text it ends right after "invalid version: ".
    EXPECT_EQ(parsed.error(), std::string("invalid version: ") + text);
  }
}

}  // namespace
}  // namespace dp::updates
