// Per card file, the version the page last received (list_notes) or the host
// last wrote. A save or deletion finds outside edits by it, and the folder
// watcher tells the host's own writes from other programs' changes by it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "notes/file_version.h"

namespace dp::notes {

class SeenVersions {
 public:
  // A listing gives the page every card anew: what it does not list between
  // these two calls is forgotten at the second.
  void begin_listing();
  void end_listing();

  // A version the host wrote: the page's own text, or a card the host made.
  void remember(const std::filesystem::path& path, FileVersion version);
  // A version a listing gave the page, with the stamp of its text. The page
  // may still be acting on an older text when it next saves, until it has
  // taken this one.
  void remember_listed(const std::filesystem::path& path, FileVersion version, std::uint32_t stamp);
  void forget(const std::filesystem::path& path);
  // What is known of `from` now stands for `to` (the same file, renamed).
  void carry(const std::filesystem::path& from, const std::filesystem::path& to);
  std::optional<FileVersion> of(const std::filesystem::path& path) const;

  // Whether `version` of the file is one the page has: seen, and, when the
  // page names the text it acts on by its stamp (`base`), that very text
  // unless the host wrote this version itself.
  bool page_has(const std::filesystem::path& path, const FileVersion& version,
                std::optional<std::uint32_t> base) const;

  // Whether the file on disk differs from the version seen: changed,
  // replaced, deleted, or there without ever having been seen.
  bool changed_since_seen(const std::filesystem::path& path) const;

 private:
  struct Entry {
    FileVersion version;
    std::optional<std::uint32_t> listed_stamp;  // none: the host wrote it
    std::uint64_t listing = 0;                  // the listing it was last given or written in
  };
  std::unordered_map<std::string, Entry> entries_;
  std::uint64_t listing_ = 0;
};

}  // namespace dp::notes
