// The work area X window managers publish on the root window
// (_NET_WORKAREA of the current desktop), read on a connection of its own.
//
// For a program on Wayland: Wayland gives clients no work area, but some
// compositors (KWin) publish theirs to XWayland's clients, panels that are no
// layer-shell surfaces included.
#pragma once

#include <gdk/gdk.h>

#include <memory>
#include <optional>
#include <string>

struct _XDisplay;

namespace dp::gtk {

class X11RootWorkArea {
 public:
  // Connects to the display named; without one every read is empty.
  explicit X11RootWorkArea(const std::string& display_name);

  // The current desktop's work area in the root window's pixels; empty when
  // the window manager publishes none.
  std::optional<GdkRectangle> read();

 private:
  struct DisplayCloser {
    void operator()(_XDisplay* display) const;
  };
  std::unique_ptr<_XDisplay, DisplayCloser> display_;
};

}  // namespace dp::gtk
