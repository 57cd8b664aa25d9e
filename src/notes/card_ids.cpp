/*
 * Makes RFC 4122 UUID text for card ids. fresh_card_id fills 16 bytes from random_device and
 * stamps version 4. named_card_id hashes the namespace bytes followed by the name with SHA-1,
 * keeps the first 16 digest bytes and stamps version 5. Both go through uuid_text for the version
 * and variant bits and the lowercase hex form.
 */
#include "notes/card_ids.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

#include "base/sha1.h"

namespace dp::notes {

namespace {

using UuidBytes = std::array<std::uint8_t, 16>;

// The namespace of the program's name-based card ids.
constexpr UuidBytes kNamespace = {0x64, 0x35, 0x0f, 0x8e, 0x69, 0xa6, 0x43, 0x42,
                                  0xb1, 0xf8, 0x35, 0x2f, 0x07, 0xa4, 0x4f, 0x4e};

std::string uuid_text(UuidBytes bytes, std::uint8_t version) {
  // Keeps the low nibble and puts the version in the high one: 0xab with version 5 becomes 0x5b.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | (version << 4));
  // Forces the top two bits to 10: 0xff becomes 0xbf.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  id.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes go before bytes 4, 6, 8 and 10, giving 8-4-4-4-12 hex digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += kHex[bytes[i] >> 4];
    id += kHex[bytes[i] & 0x0f];
  }
  return id;
}

}  // namespace

std::string fresh_card_id() {
  std::random_device source;
  UuidBytes bytes{};
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    // Each random word fills four bytes, its low byte first.
    auto word = source();
    for (std::size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
  }
  return uuid_text(bytes, 4);
}

std::string named_card_id(std::string_view name) {
  std::string input(kNamespace.begin(), kNamespace.end());
  input += name;
  auto digest = sha1(input);
  UuidBytes bytes{};
  // SHA-1 gives 20 bytes, and the last four are dropped.
  std::copy_n(digest.begin(), bytes.size(), bytes.begin());
  return uuid_text(bytes, 5);
}

}  // namespace dp::notes
