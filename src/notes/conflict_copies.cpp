#include "notes/conflict_copies.h"

#include <array>
#include <regex>

namespace dp::notes {

std::optional<std::string_view> conflict_copy_of(std::string_view name) {
  // The part before the tool's mark must be a card id, so that nothing but a
  // copy of a card is taken.
  static const std::array<std::regex, 3> kPatterns = {
      std::regex(R"(^([A-Za-z0-9-]{1,64})\.sync-conflict-\d{8}-\d{6}-[A-Z0-9]{7}\.md$)"),
      std::regex(R"(^([A-Za-z0-9-]{1,64}) \(conflicted copy \d{4}-\d{2}-\d{2} \d{6}\)\.md$)"),
      // The user's name may be written with a typographic apostrophe.
      std::regex("^([A-Za-z0-9-]{1,64}) \\([^()/]+(?:'|\xE2\x80\x99)s conflicted copy \\d{4}-\\d{2}-\\d{2}\\)\\.md$"),
  };
  std::match_results<std::string_view::const_iterator> match;
  for (const auto& pattern : kPatterns)
    if (std::regex_match(name.begin(), name.end(), match, pattern))
      return name.substr(0, static_cast<std::size_t>(match.length(1)));
  return std::nullopt;
}

}  // namespace dp::notes
