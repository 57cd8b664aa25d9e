// An update package unpacked as the updater unpacks it (unpack_tar_gz, the
// same libarchive reader and disk writer). The input's first byte says
// whether the rest is the package as it comes (a gzip-compressed tar) or a
// tar the target compresses first, so that the fuzzer reaches the tar
// reader without having to get gzip's checksums right.
//
// Whatever the package holds, and whether or not it is unpacked, nothing
// lands outside the folder: the folder beside it stays as it was, every link
// in it points inside, nothing in it is a device, pipe or socket, nothing is
// set-id or owned by anyone but the updater; a package refused is refused
// before anything is written.

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "updates/unpack.h"
#include "support/rules.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using dp::fuzz::require;

std::string gzip(std::string_view bytes) {
  z_stream stream{};
  require(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK,
          "the fuzz target compresses its tar");
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  require(deflate(&stream, Z_FINISH) == Z_STREAM_END, "the fuzz target compresses its tar");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

bool inside(const fs::path& path, const fs::path& folder) {
  auto relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

void check_unpacked(const fs::path& folder) {
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    struct stat info {};
    require(::lstat(path.c_str(), &info) == 0, "what was unpacked can be looked at");
    require(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode),
            "nothing unpacked is a device, pipe or socket");
    require(info.st_uid == ::geteuid(), "everything unpacked belongs to the updater");
    require((info.st_mode & (S_ISUID | S_ISGID)) == 0 || S_ISDIR(info.st_mode), "nothing unpacked is set-id");
    if (S_ISLNK(info.st_mode)) {
      std::error_code error;
      const fs::path target = fs::weakly_canonical(path.parent_path() / fs::read_symlink(path), error);
      // A link in a loop reaches nothing at all.
      require(error || inside(target, folder) || target == folder, "every unpacked link points inside the folder");
    }
  }
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr std::string_view kBeside = "a file beside the folder the update is unpacked into\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string package = data[0] & 1 ? std::string(rest) : gzip(rest);

  dp::fuzz::sandbox().clear();
  const fs::path staging = dp::fuzz::sandbox().home() / "staging";
  const fs::path folder = staging / "unpacked";
  fs::create_directories(folder);
  std::ofstream(staging / "beside.txt", std::ios::binary) << kBeside;

  auto unpacked = dp::updates::unpack_tar_gz(package, folder);

  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(staging)) {
    require(entry.path() == folder || entry.path() == staging / "beside.txt", "nothing lands beside the folder");
    ++entries;
  }
  require(entries == 2 && read_all(staging / "beside.txt") == kBeside, "the files beside the folder stay as they were");
  const fs::path canonical = fs::canonical(folder);
  check_unpacked(canonical);
  if (!unpacked && unpacked.error().starts_with("the update package was refused"))
    require(fs::is_empty(folder), "a package refused is refused before anything is written");
  return 0;
}
