// SHA-1, for name-based UUIDs (RFC 9562, version 5). Not for anything that
// must resist an attacker.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace dp {

using Sha1Digest = std::array<std::uint8_t, 20>;

Sha1Digest sha1(std::string_view bytes);

}  // namespace dp
