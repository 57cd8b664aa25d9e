// Stand-ins for the system tools the host starts (xclip, xdg-open): shell
// scripts in a folder of the test's own HOME, put first on PATH for the test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "support/temp_home.h"

namespace dp::testing {

class StubTools : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    bin_ = home() / "bin";
    std::filesystem::create_directories(bin_);
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    setenv("PATH", (bin_.string() + ":" + saved_path_).c_str(), 1);
    saved_wayland_ = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
    unsetenv("WAYLAND_DISPLAY");
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    if (!saved_wayland_.empty()) setenv("WAYLAND_DISPLAY", saved_wayland_.c_str(), 1);
    TempHome::TearDown();
  }

  // Writes an executable /bin/sh script named `name` with the given body.
  void stub(const std::string& name, const std::string& body) {
    auto file = bin_ / name;
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    ::chmod(file.c_str(), 0755);
  }

  // A PATH that holds only the stubs, so that real tools cannot be found.
  void only_stubs_on_path() { setenv("PATH", bin_.c_str(), 1); }

  static std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Waits for a condition that a started tool brings about; false after a
  // generous deadline, so a broken host fails the test instead of hanging it.
  static bool eventually(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  const std::filesystem::path& bin() const { return bin_; }

 private:
  std::filesystem::path bin_;
  std::string saved_path_;
  std::string saved_wayland_;
};

}  // namespace dp::testing
