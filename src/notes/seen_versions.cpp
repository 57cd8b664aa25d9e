#include "notes/seen_versions.h"

namespace dp::notes {

void SeenVersions::remember(const std::filesystem::path& path, FileVersion version) {
  versions_.insert_or_assign(path.native(), version);
}

void SeenVersions::remember_current(const std::filesystem::path& path) {
  if (auto version = current_version(path))
    remember(path, *version);
  else
    forget(path);
}

void SeenVersions::forget(const std::filesystem::path& path) { versions_.erase(path.native()); }

void SeenVersions::forget_all() { versions_.clear(); }

std::optional<FileVersion> SeenVersions::of(const std::filesystem::path& path) const {
  auto found = versions_.find(path.native());
  if (found == versions_.end()) return std::nullopt;
  return found->second;
}

bool SeenVersions::changed_since_seen(const std::filesystem::path& path) const {
  return of(path) != current_version(path);
}

}  // namespace dp::notes
