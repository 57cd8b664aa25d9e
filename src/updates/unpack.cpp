#include "updates/unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace dp::updates {

namespace {

struct ReadDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReadDeleter>;

Failure archive_failure(archive* a) {
  const char* text = archive_error_string(a);
  return fail(std::string("the update package could not be unpacked: ") + (text ? text : "unknown error"));
}

Result<Reader> open_reader(std::string_view bytes) {
  Reader reader(archive_read_new());
  if (!reader) return fail("the update package could not be unpacked: out of memory");
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    return archive_failure(reader.get());
  return reader;
}

bool has_dot_dot(const fs::path& path) {
  for (const auto& part : path)
    if (part == "..") return true;
  return false;
}

// A symbolic link's target stays inside when it is relative, climbs ("..")
// only at its start and no higher than the link's own folder. A ".." after a
// name could climb out of a folder reached through another link, so it is
// refused even where the text alone looks harmless.
bool link_stays_inside(const fs::path& link_folder, const fs::path& target) {
  if (target.empty() || target.is_absolute()) return false;
  int depth = 0;
  for (const auto& part : link_folder)
    if (part != "." && !part.empty()) ++depth;
  bool climbing = true;
  for (const auto& part : target) {
    if (part == "..") {
      if (!climbing || --depth < 0) return false;
    } else if (part != "." && !part.empty()) {
      climbing = false;
    }
  }
  return true;
}

// An entry's name as the disk writer takes it: "a/./b" is "a/b", and "a/"
// is "a" (a link named so lies at the top, not in a folder "a").
fs::path disk_name(const fs::path& name) {
  fs::path normal = name.lexically_normal();
  return normal.has_filename() ? normal : normal.parent_path();
}

// The symbolic links given so far, by their path in the package, with their
// targets. A hard link to one is another symbolic link to the same target,
// which then counts from the hard link's own folder.
using SymbolicLinks = std::map<fs::path, std::string>;

Result<void> check_entry(archive_entry* entry, SymbolicLinks& links) {
  const char* name = archive_entry_pathname(entry);
  std::string path = name ? name : "";
  auto refused = [&](std::string_view why) {
    return fail("the update package was refused: the entry \"" + path + "\" " + std::string(why));
  };
  fs::path relative(path);
  if (path.empty() || relative.is_absolute() || has_dot_dot(relative)) return refused("points outside the package");

  const fs::path normal = disk_name(relative);
  const fs::path folder = normal.parent_path();
  links.erase(normal);
  // A hard link names another entry of the archive, by the same rules.
  if (const char* target = archive_entry_hardlink(entry)) {
    fs::path link(target);
    if (link.empty() || link.is_absolute() || has_dot_dot(link)) return refused("links outside the package");
    if (auto symbolic = links.find(disk_name(link)); symbolic != links.end()) {
      if (!link_stays_inside(folder, symbolic->second)) return refused("links outside the package");
      links.emplace(normal, symbolic->second);
    }
    return {};
  }
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
    case AE_IFDIR:
      return {};
    case AE_IFLNK: {
      const char* target = archive_entry_symlink(entry);
      if (!link_stays_inside(folder, target ? target : ""))
        return refused("links outside the package");
      links.emplace(normal, target);
      return {};
    }
    default:
      return refused("is not a file, folder or link");
  }
}

}  // namespace

Result<void> unpack_tar_gz(std::string_view bytes, const fs::path& into) {
  // First pass: look at every entry before anything touches the disk.
  {
    auto reader = open_reader(bytes);
    if (!reader) return reader.failure();
    archive_entry* entry = nullptr;
    int status;
    SymbolicLinks links;
    while ((status = archive_read_next_header(reader->get(), &entry)) == ARCHIVE_OK)
      if (auto checked = check_entry(entry, links); !checked) return checked;
    if (status != ARCHIVE_EOF) return archive_failure(reader->get());
  }

  std::error_code error;
  // Without links in the folder's own path, the symbolic-link guard only sees the package's.
  const fs::path folder = fs::canonical(into, error);
  if (error) return fail(error);
  auto reader = open_reader(bytes);
  if (!reader) return reader.failure();
  std::unique_ptr<archive, WriteDeleter> writer(archive_write_disk_new());
  // Owners are never taken from the archive, nor set-id bits (libarchive would
  // keep them for an entry whose owner is the user who unpacks it).
  // The entries were checked above; libarchive's own guards stay on as a second line
  // (the names get the absolute folder prepended, so its absolute-path guard cannot be used).
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  archive_entry* entry = nullptr;
  int status;
  while ((status = archive_read_next_header(reader->get(), &entry)) == ARCHIVE_OK) {
    archive_entry_set_perm(entry, archive_entry_perm(entry) & ~(S_ISUID | S_ISGID));
    archive_entry_set_pathname(entry, (folder / archive_entry_pathname(entry)).c_str());
    if (const char* target = archive_entry_hardlink(entry))
      archive_entry_set_hardlink(entry, (folder / target).c_str());
    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) return archive_failure(writer.get());
    const void* block;
    std::size_t size;
    la_int64_t offset;
    int data;
    while ((data = archive_read_data_block(reader->get(), &block, &size, &offset)) == ARCHIVE_OK)
      if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
        return archive_failure(writer.get());
    if (data != ARCHIVE_EOF) return archive_failure(reader->get());
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) return archive_failure(writer.get());
  }
  if (status != ARCHIVE_EOF) return archive_failure(reader->get());
  if (archive_write_close(writer.get()) != ARCHIVE_OK) return archive_failure(writer.get());
  return {};
}

}  // namespace dp::updates
