#include "notes/temporary_file.h"

#include <fcntl.h>

#include <algorithm>
#include <random>

namespace dp::notes {

namespace {

constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kRandomLength = 12;
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Names taken by chance are retried; this many in a row means something else is wrong.
constexpr int kAttempts = 100;

std::string random_part() {
  std::random_device source;
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string out(kRandomLength, '\0');
  for (auto& c : out) c = kAlphabet[pick(source)];
  return out;
}

}  // namespace

Result<TemporaryFile> create_temporary_sibling(int folder, std::string_view target_name) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string name = "." + std::string(target_name) + "." + random_part() + std::string(kSuffix);
    // O_EXCL refuses any existing entry, a link included; O_NOFOLLOW says so twice.
    FileDescriptor file(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file) return TemporaryFile{std::move(file), std::move(name)};
    if (errno != EEXIST) return fail_errno();
  }
  return fail_errno(EEXIST);
}

bool is_temporary_name(std::string_view name) {
  // "." + target + "." + random part + ".tmp", with a target of at least one character.
  constexpr std::size_t tail = 1 + kRandomLength + kSuffix.size();
  if (name.size() < 2 + tail || name.front() != '.' || !name.ends_with(kSuffix)) return false;
  std::string_view random = name.substr(name.size() - kSuffix.size() - kRandomLength, kRandomLength);
  if (name[name.size() - tail] != '.') return false;
  return std::all_of(random.begin(), random.end(), [](char c) { return kAlphabet.find(c) != std::string_view::npos; });
}

}  // namespace dp::notes
