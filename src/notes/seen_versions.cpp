/*
 * Keeps, for each card file path, the version last listed to the page or written by the host, and
 * compares it with the file on disk. Each entry records the listing counter it was last touched
 * in, so end_listing drops entries the current listing skipped; begin_listing must come first. An
 * empty listed_stamp marks the host's own write.
 */
#include "notes/seen_versions.h"

namespace dp::notes {

void SeenVersions::begin_listing() { ++listing_; }

void SeenVersions::end_listing() {
  // Entries written by remember during the listing carry the same counter, so they survive too.
  std::erase_if(entries_, [this](const auto& entry) { return entry.second.listing != listing_; });
}

void SeenVersions::remember(const std::filesystem::path& path, FileVersion version) {
  entries_.insert_or_assign(path.native(), Entry{version, std::nullopt, listing_});
}

void SeenVersions::remember_listed(const std::filesystem::path& path, FileVersion version, std::uint32_t stamp) {
  auto [entry, added] = entries_.try_emplace(path.native(), Entry{version, stamp, listing_});
  // A new path simply takes this listing's version and stamp.
  if (added) return;
  // The host's own write, listed unchanged, stays the page's own text: a save
  // the page sent before this listing came back builds on it all the same.
  if (entry->second.version != version || entry->second.listed_stamp) entry->second.listed_stamp = stamp;
  entry->second.version = version;
  entry->second.listing = listing_;
}

void SeenVersions::forget(const std::filesystem::path& path) { entries_.erase(path.native()); }

void SeenVersions::carry(const std::filesystem::path& from, const std::filesystem::path& to) {
  auto found = entries_.find(from.native());
  if (found == entries_.end()) {
    // With nothing known of `from`, stale knowledge under `to` must not stand for the renamed
    // file.
    forget(to);
    return;
  }
  Entry entry = found->second;
  entries_.erase(found);
  entries_.insert_or_assign(to.native(), entry);
}

std::optional<FileVersion> SeenVersions::of(const std::filesystem::path& path) const {
  auto found = entries_.find(path.native());
  if (found == entries_.end()) return std::nullopt;
  return found->second.version;
}

bool SeenVersions::page_has(const std::filesystem::path& path, const FileVersion& version,
                            std::optional<std::uint32_t> base) const {
  auto found = entries_.find(path.native());
  if (found == entries_.end() || found->second.version != version) return false;
  const auto& stamp = found->second.listed_stamp;
  // Example: stamp 5 with base 4 gives false; a host write (no stamp) passes any base.
  return !stamp || !base || *stamp == *base;
}

bool SeenVersions::changed_since_seen(const std::filesystem::path& path) const {
  // Optionals compare equal only when both are empty or both hold equal versions.
  return of(path) != current_version(path);
}

}  // namespace dp::notes
