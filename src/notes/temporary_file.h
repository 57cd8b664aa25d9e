// Temporary siblings of the files the host writes. Each is made exclusively
// under a fresh, unpredictable name, so that nothing planted in the folder
// beforehand (a symbolic or hard link to a file elsewhere, say a peer of a
// synced folder put there) is ever opened for writing.
#pragma once

#include <string>
#include <string_view>

#include "base/file_descriptor.h"
#include "base/result.h"

namespace dp::notes {

struct TemporaryFile {
  FileDescriptor file;
  std::string name;  // inside the folder it was made in
};

// Creates ".<target name>.<random>.tmp" in the folder (a descriptor of it),
// readable and writable by the owner only until it is put in place.
Result<TemporaryFile> create_temporary_sibling(int folder, std::string_view target_name);

// Whether a folder entry's name is one that create_temporary_sibling makes:
// when it is still there as a folder is read, a crash left it behind.
bool is_temporary_name(std::string_view name);

}  // namespace dp::notes
