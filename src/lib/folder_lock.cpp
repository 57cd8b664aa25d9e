/*
 * Takes the single-instance lock on a file named kLockFileName in the application data folder, and
 * builds the message for a copy that cannot get it.
 */
#include "lib/folder_lock.h"

#include "app_config.h"
#include "notes/files.h"
#include "platform/os.h"

namespace dp {

namespace {

constexpr const char* kLockFileName = "driftpocket.lock";

}  // namespace

Result<std::unique_ptr<FileDescriptor>> lock_notes_folder() {
  auto folder = notes::app_data_folder();
  if (!folder) return folder.failure();
  return os::lock_file(*folder / kLockFileName);
}

std::string already_running_text() {
  std::string text = std::string(config::product_name) + " is already running for this folder";
  // The folder is named only when it can be found; otherwise the sentence ends without it.
  if (auto folder = notes::app_data_folder()) text += ": " + folder->string();
  return text;
}

}  // namespace dp
