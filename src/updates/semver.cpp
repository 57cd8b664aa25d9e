/*
 * Parses version text into a Version and orders two versions. parse_version strips a leading "v",
 * takes build metadata after the first '+', then pre-release identifiers after the first '-' of
 * what remains, and requires exactly three numbers in the core. The ordering compares major, minor
 * and patch, then the pre-release identifiers one by one; build metadata plays no part.
 */
#include "updates/semver.h"

#include <algorithm>
#include <charconv>

namespace dp::updates {

namespace {

// Empty text is not a number, so an empty identifier never takes the numeric branch.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty parts fail here, which is why "1.0.0-a..b" and a trailing dot are refused.
bool identifier_chars(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// "0" is accepted but "01" is not. A value too large for 64 bits makes from_chars report an error,
// so it fails instead of wrapping.
bool parse_number(std::string_view s, std::uint64_t& out) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
  return error == std::errc() && end == s.data() + s.size();
}

// Always returns at least one part: "" gives one empty part and "a." gives "a" and "".
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto dot = s.find('.');
    parts.push_back(s.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    s.remove_prefix(dot + 1);
  }
}

// Numeric identifiers sort below alphanumeric ones and compare by value;
// alphanumeric ones compare as ASCII text.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  // Because parsing refuses leading zeros, "10" against "9" is decided by length alone, with no
  // conversion that could overflow.
  bool a_number = all_digits(a), b_number = all_digits(b);
  if (a_number && b_number) {
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros, so length orders
    return a.compare(b) <=> 0;
  }
  if (a_number != b_number) return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering Version::operator<=>(const Version& other) const {
  if (auto c = major <=> other.major; c != 0) return c;
  if (auto c = minor <=> other.minor; c != 0) return c;
  if (auto c = patch <=> other.patch; c != 0) return c;
  // A pre-release sorts before the release of the same numbers.
  if (prerelease.empty() || other.prerelease.empty()) {
    if (prerelease.empty() == other.prerelease.empty()) return std::strong_ordering::equal;
    return prerelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  // With all shared identifiers equal, the longer list sorts later: "alpha" < "alpha.1".
  auto count = std::min(prerelease.size(), other.prerelease.size());
  for (std::size_t i = 0; i < count; ++i)
    if (auto c = compare_identifier(prerelease[i], other.prerelease[i]); c != 0) return c;
  return prerelease.size() <=> other.prerelease.size();
}

Result<Version> parse_version(std::string_view text) {
  auto invalid = [&] { return fail("invalid version: " + std::string(text)); };
  std::string_view rest = text;
  if (!rest.empty() && rest[0] == 'v') rest.remove_prefix(1);

  Version version;
  // '+' is split off before '-', so in "1.0.0+build-5" the hyphen stays in the build and is not
  // read as a pre-release.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    auto build = rest.substr(plus + 1);
    for (auto part : split_dots(build))
      if (!identifier_chars(part)) return invalid();
    version.build = std::string(build);
    rest = rest.substr(0, plus);
  }
  // Only the first '-' separates the pre-release, so "1.0.0-rc-1" has the single identifier
  // "rc-1".
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    for (auto part : split_dots(rest.substr(dash + 1))) {
      if (!identifier_chars(part) || (all_digits(part) && part.size() > 1 && part[0] == '0')) return invalid();
      version.prerelease.emplace_back(part);
    }
    rest = rest.substr(0, dash);
  }
  auto core = split_dots(rest);
  if (core.size() != 3 || !parse_number(core[0], version.major) || !parse_number(core[1], version.minor) ||
      !parse_number(core[2], version.patch))
    return invalid();
  return version;
}

}  // namespace dp::updates
