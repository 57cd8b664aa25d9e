// A minisign key pair made with Debian's minisign tool at test time, and
// signatures made with it, both in the base64 form the updater is given.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/base64.h"
#include "support/process.h"

namespace dp::testing {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class SigningKey {
 public:
  // Makes a key pair without a password in `folder`.
  explicit SigningKey(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    auto made = run_process({"minisign", "-G", "-W", "-f", "-p", public_file().string(), "-s", secret_file().string()});
    EXPECT_EQ(made.exit_code, 0) << made.output;
  }

  // The updater's public-key setting: the base64 text of the public-key file.
  std::string public_key() const { return to_base64(read_file(public_file())); }

  // The signature file of `bytes`, as base64 text (what a manifest carries).
  std::string sign(const std::string& bytes, bool legacy = false,
                   const std::string& trusted_comment = "timestamp:1 file:package.tar.gz") const {
    return to_base64(signature_file(bytes, legacy, trusted_comment));
  }

  // The signature file itself, for tests that alter it.
  std::string signature_file(const std::string& bytes, bool legacy = false,
                             const std::string& trusted_comment = "timestamp:1 file:package.tar.gz") const {
    auto data = folder_ / "data";
    write_file(data, bytes);
    std::vector<std::string> args{"minisign", "-S", "-s", secret_file().string(), "-m", data.string(),
                                  "-x", (folder_ / "data.minisig").string(), "-t", trusted_comment};
    if (legacy) args.push_back("-l");
    auto signed_ = run_process(args);
    EXPECT_EQ(signed_.exit_code, 0) << signed_.output;
    return read_file(folder_ / "data.minisig");
  }

  std::filesystem::path public_file() const { return folder_ / "key.pub"; }
  std::filesystem::path secret_file() const { return folder_ / "key.sec"; }

 private:
  std::filesystem::path folder_;
};

}  // namespace dp::testing
