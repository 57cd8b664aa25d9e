#include <gtest/gtest.h>

#include <limits>

#include "notes/file_version.h"

namespace dp::notes {
namespace {

struct TimeCase {
  const char* name;
  std::int64_t seconds;
  long nanoseconds;
  std::int64_t modified_ns;
};

// A file's time comes from whoever wrote it; one past what nanoseconds since
// the epoch can count (the year 2262) is held at the end of that count.
TEST(FileVersion, ModificationTimeInNanoseconds) {
  constexpr auto kLast = std::numeric_limits<std::int64_t>::max();
  constexpr auto kFirst = std::numeric_limits<std::int64_t>::min();
  const TimeCase cases[] = {
      {"2024", 1'734'440'765, 432'000'000, 1'734'440'765'432'000'000},
      {"before the epoch", -1, 500'000'000, -500'000'000},
      {"last second that counts", 9'223'372'035, 999'999'999, 9'223'372'035'999'999'999},
      {"nanoseconds past the count", 9'223'372'036, 854'775'808, kLast},
      {"year 2508", 17'000'000'000, 0, kLast},
      {"latest time a file can hold", std::numeric_limits<std::int64_t>::max(), 999'999'999, kLast},
      {"long before the epoch", -17'000'000'000, 0, kFirst},
  };
  for (const auto& c : cases) {
    struct stat info {};
    info.st_mtim.tv_sec = c.seconds;
    info.st_mtim.tv_nsec = c.nanoseconds;
    EXPECT_EQ(version_of(info).modified_ns, c.modified_ns) << c.name;
  }
}

}  // namespace
}  // namespace dp::notes
