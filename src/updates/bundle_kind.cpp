#include "updates/bundle_kind.h"

#include <cstddef>

namespace dp::updates {

namespace {

// The packaging step finds this tag in the executable file and writes the
// kind, NUL-terminated, into the zero bytes after it. Reads go through
// volatile so the compiler cannot fold in the unmarked value.
constexpr std::size_t tag_size = sizeof("DRIFTPOCKET_BUNDLE_KIND=") - 1;
[[gnu::used]] volatile char marker[tag_size + 40] = "DRIFTPOCKET_BUNDLE_KIND=";

}  // namespace

std::optional<std::string> bundle_kind() {
  std::string kind;
  for (std::size_t i = tag_size; i + 1 < sizeof(marker) && marker[i] != '\0'; ++i) kind += marker[i];
  if (kind.empty()) return std::nullopt;
  return kind;
}

bool installed_by_package_manager(const std::optional<std::string>& kind) {
  return kind == package_manager_kind;
}

}  // namespace dp::updates
