/*
 * Folds each byte into the hash by XOR, then multiply, wrapping modulo 2^32.
 */
#include "notes/text_stamp.h"

namespace dp::notes {

std::uint32_t text_stamp(std::string_view bytes) {
  std::uint32_t hash = 0x811c9dc5u;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x01000193u;
  }
  return hash;
}

}  // namespace dp::notes
