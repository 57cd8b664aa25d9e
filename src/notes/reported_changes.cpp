#include "notes/reported_changes.h"

#include <algorithm>

namespace dp::notes {

bool ReportedChanges::add(const std::filesystem::path& entry) {
  // Cards, loose cards and conflict copies all end in ".md"; the host's
  // temporary files end in ".tmp" and never matter.
  if (!entry.native().ends_with(".md")) return false;
  bool first = entries_.empty();
  entries_.insert(entry.native());
  return first;
}

bool ReportedChanges::take_outside_changes(const SeenVersions& seen) {
  auto entries = std::move(entries_);
  entries_.clear();
  return std::any_of(entries.begin(), entries.end(),
                     [&](const std::string& entry) { return seen.changed_since_seen(std::filesystem::path(entry)); });
}

}  // namespace dp::notes
