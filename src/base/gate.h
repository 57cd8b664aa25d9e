// A gate that threads wait at, asleep, until another thread opens it: work
// that only makes sense in some state parks without periodic wake-ups.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace dp {

class Gate {
 public:
  void open() { set(true); }
  void close() { set(false); }

  bool is_open() const {
    std::lock_guard lock(mutex_);
    return open_;
  }

  // Returns at once while the gate is open; otherwise sleeps until it opens.
  void wait_open() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    opened_.wait(lock, [this] { return open_; });
    --waiting_;
  }

  // How many threads are parked at the gate now.
  std::size_t waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

 private:
  void set(bool open) {
    {
      std::lock_guard lock(mutex_);
      open_ = open;
    }
    if (open) opened_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  std::size_t waiting_ = 0;
};

}  // namespace dp
