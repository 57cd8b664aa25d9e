// One program per notes folder. Copies started on different session buses
// (two logins, a remote session) cannot find each other through the bus, so
// the notes folder itself is locked: a lock file in the application data
// folder, held for the whole run.
#pragma once

#include <memory>
#include <string>

#include "base/file_descriptor.h"
#include "base/result.h"

namespace dp {

// Answers the held lock, or null when another copy holds it; fails with the
// system's text when the lock file cannot be opened.
Result<std::unique_ptr<FileDescriptor>> lock_notes_folder();

// What a copy that cannot get the lock tells the user.
std::string already_running_text();

}  // namespace dp
