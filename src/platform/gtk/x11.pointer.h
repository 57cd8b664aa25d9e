// The pointer as the X server sees it, read on a connection of our own.
//
// The pointer watcher looks 25 times a second; asking through GDK would mean
// a trip to the UI thread each time. A second connection answers on the
// calling thread, in one request for position and buttons together.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

// Xlib's own name for a connection; its header stays out of this one because
// it defines macros (CursorShape among them) that clash with the platform's names.
struct _XDisplay;

namespace dp::gtk {

struct PointerState {
  int x = 0;  // physical pixels on the X screen
  int y = 0;
  bool buttons_down = false;
};

class X11Pointer {
 public:
  // Connects to the display named (GDK's own); without a connection every
  // query fails.
  explicit X11Pointer(const std::string& display_name);

  // Callable from any thread. Empty when the X server cannot tell, such as
  // while the pointer is on another X screen.
  std::optional<PointerState> query();

 private:
  struct DisplayCloser {
    void operator()(_XDisplay* display) const;
  };

  std::mutex mutex_;  // Xlib connections take one caller at a time
  std::unique_ptr<_XDisplay, DisplayCloser> display_;
};

}  // namespace dp::gtk
