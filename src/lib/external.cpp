#include "lib/external.h"

#include <array>

#include "lib/process.h"
#include "notes/card_store.h"
#include "platform/os.h"

namespace dp {

namespace {

// Only web and mail addresses are handed to the default opener; compared
// exactly, so "HTTP://" or "file:" never reach it.
constexpr std::array<std::string_view, 3> kOpenablePrefixes = {"http://", "https://", "mailto:"};

Result<void> open_with_default_handler(const std::string& target) {
  auto command = os::open_command();
  command.push_back(target);
  return process::start(command);
}

}  // namespace

Result<void> copy_text(const std::string& text) { return process::run_with_input(os::clipboard_command(), text); }

Result<void> open_url(const std::string& url) {
  for (auto prefix : kOpenablePrefixes)
    if (url.starts_with(prefix)) return open_with_default_handler(url);
  return fail("not opening " + url);
}

Result<void> open_notes_folder() {
  auto folder = notes::notes_folder();
  if (!folder) return folder.failure();
  return open_with_default_handler(folder->string());
}

Result<void> open_note_file(const std::string& id) {
  auto path = notes::card_path(id);
  if (!path) return path.failure();
  return open_with_default_handler(path->string());
}

}  // namespace dp
