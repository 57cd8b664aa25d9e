// Putting a downloaded package in place of the running installation.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace dp::updates {

struct Installation {
  std::filesystem::path folder;   // the install folder: the program with its resources
  std::filesystem::path program;  // the program's path inside it
  // Set by the packaging step; a build run from its build folder has none
  // and is never replaced.
  std::optional<std::string> bundle_kind;
  // Runs a command with administrator rights when the folder's parent is not
  // writable; the command follows as separate arguments.
  std::vector<std::string> elevate{"pkexec"};
};

// The installation a program at `executable` belongs to: the folder above
// bin/ when the program sits in one (the install tree), else its own folder.
Installation installation_of(const std::filesystem::path& executable, std::optional<std::string> bundle_kind);

// Unpacks the (already verified) package next to the installation and swaps
// it in. When anything fails the running installation is left as it was.
Result<void> install_package(std::string_view package, const Installation& installation);

// The swap with administrator rights: `elevate` (pkexec) runs a fixed shell
// script that gets the paths as separate arguments, never inside its text.
// On failure the old folder is moved back.
Result<void> swap_in_with_rights(const std::filesystem::path& unpacked, const std::filesystem::path& target,
                                 const std::vector<std::string>& elevate);

}  // namespace dp::updates
