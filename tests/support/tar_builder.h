// Builds gzip-compressed tar archives in memory with libarchive, so tests can
// make entries no ordinary packaging tool would write (escaping names,
// devices, links pointing out).
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace dp::testing {

class TarBuilder {
 public:
  // The archive is written into the fixed buffer_, so the compressed result must fit its 1 MiB;
  // used_ counts the bytes written so far. The constructor body runs after every member is built,
  // so buffer_.data() is ready here.
  TarBuilder() : archive_(archive_write_new(), archive_write_free) {
    archive_write_add_filter_gzip(archive_.get());
    archive_write_set_format_pax_restricted(archive_.get());
    archive_write_open_memory(archive_.get(), buffer_.data(), buffer_.size(), &used_);
  }

  TarBuilder& folder(const std::string& path) { return add(path, AE_IFDIR, 0755); }
  TarBuilder& file(const std::string& path, const std::string& content, int mode = 0644) {
    return add(path, AE_IFREG, mode, content);
  }
  TarBuilder& symlink(const std::string& path, const std::string& target) {
    return add(path, AE_IFLNK, 0777, {}, target);
  }
  TarBuilder& hardlink(const std::string& path, const std::string& target) {
    // A hard link is a regular-file entry with a hardlink target and no body.
    return add(path, AE_IFREG, 0644, {}, {}, target);
  }
  TarBuilder& fifo(const std::string& path) { return add(path, AE_IFIFO, 0644); }

  // Call once, after the last entry: closing flushes the rest of the gzip stream into buffer_, and
  // only the first used_ bytes are returned.
  std::string finish() {
    archive_write_close(archive_.get());
    return std::string(buffer_.data(), used_);
  }

 private:
  TarBuilder& add(const std::string& path, unsigned type, int mode, const std::string& content = {},
                  const std::string& symlink = {}, const std::string& hardlink = {}) {
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), path.c_str());
    archive_entry_set_filetype(entry.get(), type);
    archive_entry_set_perm(entry.get(), mode);
    // Packed by the user who unpacks it, as a release is on a build machine.
    archive_entry_set_uid(entry.get(), ::geteuid());
    archive_entry_set_gid(entry.get(), ::getegid());
    if (!symlink.empty()) archive_entry_set_symlink(entry.get(), symlink.c_str());
    if (!hardlink.empty()) archive_entry_set_hardlink(entry.get(), hardlink.c_str());
    // Hard links declare size 0; every other entry declares exactly the bytes written after its
    // header.
    archive_entry_set_size(entry.get(), hardlink.empty() ? content.size() : 0);
    archive_write_header(archive_.get(), entry.get());
    // Folders, links and fifos pass empty content, so only files with text write data.
    if (!content.empty()) archive_write_data(archive_.get(), content.data(), content.size());
    return *this;
  }

  std::unique_ptr<archive, int (*)(archive*)> archive_;
  // 1 << 20 is 1048576 bytes, the whole room the archive has.
  std::string buffer_ = std::string(1 << 20, '\0');
  size_t used_ = 0;
};

}  // namespace dp::testing
