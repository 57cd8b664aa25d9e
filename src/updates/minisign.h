// Checking a minisign signature (https://jedisct1.github.io/minisign/) with
// libsodium: the legacy "Ed" form signs the file itself, the pre-hashed "ED"
// form signs its BLAKE2b-512 hash; both carry a global signature over the
// signature and the trusted comment, which is checked too.
#pragma once

#include <string_view>

#include "base/result.h"

namespace dp::updates {

// public_key: base64 text of a minisign public-key file.
// signature: base64 text of a minisign signature file.
Result<void> verify_signature(std::string_view data, std::string_view signature, std::string_view public_key);

}  // namespace dp::updates
