/*
 * Reads the pointer's root position and button state on a private Xlib connection, opened in the
 * constructor and closed by the deleter; each query takes the mutex and makes one request.
 */
#include "platform/gtk/x11.pointer.h"

#include <X11/Xlib.h>

namespace dp::gtk {

void X11Pointer::DisplayCloser::operator()(_XDisplay* display) const { XCloseDisplay(display); }

X11Pointer::X11Pointer(const std::string& display_name) : display_(XOpenDisplay(display_name.c_str())) {}

std::optional<PointerState> X11Pointer::query() {
  std::lock_guard lock(mutex_);
  if (!display_) return std::nullopt;
  Display* display = display_.get();
  Window root = None;
  Window child = None;
  int root_x = 0;
  int root_y = 0;
  int window_x = 0;
  int window_y = 0;
  unsigned mask = 0;
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &window_x, &window_y,
                     &mask))
    return std::nullopt;
  // All five core buttons count as held, the wheel's 4 and 5 included.
  constexpr unsigned buttons = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
  return PointerState{root_x, root_y, (mask & buttons) != 0};
}

}  // namespace dp::gtk
