#include "notes/conflict_copies.h"

#include <array>
#include <random>
#include <regex>

namespace dp::notes {

bool is_conflict_copy(std::string_view name) {
  // The part before the tool's mark must be a card id, so that nothing but a
  // copy of a card is taken.
  static const std::array<std::regex, 3> kPatterns = {
      std::regex(R"(^[A-Za-z0-9-]{1,64}\.sync-conflict-\d{8}-\d{6}-[A-Z0-9]{7}\.md$)"),
      std::regex(R"(^[A-Za-z0-9-]{1,64} \(conflicted copy \d{4}-\d{2}-\d{2} \d{6}\)\.md$)"),
      // The user's name may be written with a typographic apostrophe.
      std::regex("^[A-Za-z0-9-]{1,64} \\([^()/]+(?:'|\xE2\x80\x99)s conflicted copy \\d{4}-\\d{2}-\\d{2}\\)\\.md$"),
  };
  for (const auto& pattern : kPatterns)
    if (std::regex_match(name.begin(), name.end(), pattern)) return true;
  return false;
}

std::string fresh_card_id() {
  std::random_device source;
  std::array<unsigned char, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    auto word = source();
    for (std::size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<unsigned char>(word >> (8 * j));
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  id.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += kHex[bytes[i] >> 4];
    id += kHex[bytes[i] & 0x0f];
  }
  return id;
}

}  // namespace dp::notes
