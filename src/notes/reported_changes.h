// Entries of the notes folders that the folder watcher reported, gathered
// until the host looks at a whole burst of them at once.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_set>

#include "notes/seen_versions.h"

namespace dp::notes {

class ReportedChanges {
 public:
  // Notes a reported entry. True when it is the first one since the last
  // look, so that the caller schedules one look for the whole burst.
  bool add(const std::filesystem::path& entry);
  // Whether any entry noted since the last look now differs from what the
  // host has seen: a change by another program, not one of the host's own
  // writes. Forgets the entries.
  bool take_outside_changes(const SeenVersions& seen);

 private:
  // By name: a sync tool writing thousands of files reports each several
  // times, and a list searched on every report made that burst quadratic.
  std::unordered_set<std::string> entries_;
};

}  // namespace dp::notes
