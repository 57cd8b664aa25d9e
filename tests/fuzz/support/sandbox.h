// A HOME of the fuzz run's own, for the targets whose reader works on files:
// in $DRIFTPOCKET_FUZZ_SCRATCH when set (scripts/fuzz removes that folder
// even after a crash), else on the memory file system where there is one, so
// that the host's writes and flushes cost little. Made at the first call;
// removed when the run ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app_config.h"

namespace dp::fuzz {

class Sandbox {
 public:
  Sandbox() {
    const char* scratch = std::getenv("DRIFTPOCKET_FUZZ_SCRATCH");
    std::filesystem::path base = std::filesystem::temp_directory_path();
    if (scratch && *scratch)
      base = scratch;
    else if (std::filesystem::is_directory("/dev/shm"))
      base = "/dev/shm";
    std::string pattern = (base / "driftpocket-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    home_ = pattern;
    ::setenv("HOME", home_.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
  }
  ~Sandbox() {
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::filesystem::path& home() const { return home_; }
  std::filesystem::path data() const { return home_ / ".local" / "share" / std::string(config::bundle_id); }

  // Everything the last input left goes; the folder itself is there, empty.
  void clear() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(home_, ignored))
      std::filesystem::remove_all(entry.path(), ignored);
  }

 private:
  std::filesystem::path home_;
};

// The run's one sandbox.
inline Sandbox& sandbox() {
  static Sandbox instance;
  return instance;
}

}  // namespace dp::fuzz
