// Operating-system services that need no event loop. Implemented per system
// (src/platform/linux/os.linux.cpp); the portable core calls only these.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_descriptor.h"
#include "base/result.h"

namespace dp::os {

// The per-user folder that holds every application's data
// ($XDG_DATA_HOME, else ~/.local/share). Resolved anew on every call.
Result<std::filesystem::path> user_data_home();

// The operating system's name as update manifests spell it ("linux").
std::string_view name();

// The command line that puts its standard input on the clipboard.
std::vector<std::string> clipboard_command();

// The command that opens an address or a folder with the default handler;
// the address is appended as its own argument.
std::vector<std::string> open_command();

// The process's file-creation mask (umask), read without changing it.
unsigned file_creation_mask();

// Renames a file unless the target name is taken; answers false (and moves
// nothing) when it is, so that no file is ever replaced.
Result<bool> rename_unless_exists(const std::filesystem::path& from, const std::filesystem::path& to);

// Swaps two existing entries of one folder at once (`folder` is a descriptor
// of it): each name then holds the other's file, and no reader ever sees
// either name missing. Answers false, changing nothing, where the file system
// cannot swap; fails with the system's text otherwise (ENOENT when either
// entry is missing).
Result<bool> exchange_entries(int folder, const std::string& first, const std::string& second);

// The running program's executable, as it was at the first call (a running
// program whose install folder was replaced is still found at its path).
Result<std::filesystem::path> executable_path();

// Takes an exclusive lock (flock) on the file, made if missing. The lock
// lasts as long as the answer and is not handed to programs this one starts
// or becomes. Answers null, without waiting, when another open of the file
// holds it; fails with the system's text.
Result<std::unique_ptr<FileDescriptor>> lock_file(const std::filesystem::path& path);

// Launch at login.
Result<bool> login_item_enabled();
Result<void> set_login_item(bool enabled);

}  // namespace dp::os
