// The page's files, gzip-compressed at build time and compiled into the program.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace dp::assets {

struct Asset {
  std::string_view path;       // relative to the page root, e.g. "index.html"
  std::string_view mime_type;  // e.g. "text/javascript"
  std::span<const unsigned char> gzip;  // the file's bytes, gzip-compressed
  std::size_t size;            // uncompressed size in bytes
};

// Looks a file up by its path relative to the page root ("index.html").
std::optional<Asset> find(std::string_view path);

// Every embedded file, for tests and tools.
std::span<const Asset> all();

}  // namespace dp::assets
