// Handing work to the system's own tools: the clipboard and the default opener.
#pragma once

#include <string>

#include "base/result.h"

namespace dp {

// Commands.
Result<void> copy_text(const std::string& text);
Result<void> open_url(const std::string& url);
Result<void> open_notes_folder();
Result<void> open_note_file(const std::string& id);

}  // namespace dp
