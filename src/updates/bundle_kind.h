// The kind of installation the running program belongs to. The packaging step
// (scripts/mark-bundle-kind) writes it into the executable file; a build run
// from its build folder carries none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dp::updates {

std::optional<std::string> bundle_kind();

// The kind written into the Debian package: the system's package manager
// installed this copy and updates it, so the program never replaces itself.
inline constexpr std::string_view package_manager_kind = "deb";

bool installed_by_package_manager(const std::optional<std::string>& kind);

}  // namespace dp::updates
