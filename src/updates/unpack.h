// Unpacking an update package (a gzip-compressed tar archive) with libarchive.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace dp::updates {

// Unpacks into `into`, an existing empty folder. Refuses the whole archive,
// before writing anything, when an entry would land outside the folder
// (absolute paths, "..", links that point out of it) or is not a plain file,
// folder or link (devices, pipes, sockets).
Result<void> unpack_tar_gz(std::string_view archive, const std::filesystem::path& into);

}  // namespace dp::updates
