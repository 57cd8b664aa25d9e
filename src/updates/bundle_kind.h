// The kind of installation the running program belongs to. The packaging step
// (scripts/mark-bundle-kind) writes it into the executable file; a build run
// from its build folder carries none.
#pragma once

#include <optional>
#include <string>

namespace dp::updates {

std::optional<std::string> bundle_kind();

}  // namespace dp::updates
