// The application handle that the bridge gives every command and handler.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/file_descriptor.h"
#include "settings/app_state.h"

namespace dp {

class Platform;

namespace updates {
class UpdateFlow;
}

struct App {
  explicit App(Platform& platform_) : platform(platform_) {}

  Platform& platform;
  // Made by start-up once the settings are loaded; commands run only after that.
  std::unique_ptr<AppState> state;
  // Set by request_quit(true); decides whether the end of a quit relaunches.
  std::atomic<bool> restart_after_quit{false};
  // Moved on when the page takes a quit over (it asks the user first), so
  // that the safety net of an earlier request no longer ends the run.
  std::atomic<std::uint64_t> quit_generation{0};
  std::shared_ptr<updates::UpdateFlow> updates;
  // The notes folder's lock, held from start-up until the process ends.
  std::unique_ptr<FileDescriptor> folder_lock;
};

}  // namespace dp
