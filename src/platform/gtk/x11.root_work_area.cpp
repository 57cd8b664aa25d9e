/*
 * Opens a connection of its own unless the name is empty. Each read fetches _NET_WORKAREA, which
 * holds four numbers per desktop (x, y, width, height), and _NET_CURRENT_DESKTOP, then returns the
 * current desktop's four.
 */
#include "platform/gtk/x11.root_work_area.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace dp::gtk {

namespace {

// The root window's CARDINAL property as numbers; empty when it has none.
std::vector<long> cardinals(Display* display, const char* name) {
  // With only_if_exists set, no atom is created; an unknown atom means no window has the property.
  Atom atom = XInternAtom(display, name, True);
  if (atom == None) return {};
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // The length 1024 counts 32-bit units, so at most 1024 values are read.
  if (XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, 1024, False, XA_CARDINAL, &type, &format,
                         &count, &remaining, &data) != Success)
    return {};
  std::vector<long> values;
  // Xlib hands 32-bit properties over as longs.
  if (data && format == 32) values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
  if (data) XFree(data);
  return values;
}

}  // namespace

void X11RootWorkArea::DisplayCloser::operator()(_XDisplay* display) const { XCloseDisplay(display); }

X11RootWorkArea::X11RootWorkArea(const std::string& display_name)
    : display_(display_name.empty() ? nullptr : XOpenDisplay(display_name.c_str())) {}

std::optional<GdkRectangle> X11RootWorkArea::read() {
  if (!display_) return std::nullopt;
  const auto areas = cardinals(display_.get(), "_NET_WORKAREA");
  const auto current = cardinals(display_.get(), "_NET_CURRENT_DESKTOP");
  // With no current desktop published, desktop 0 is used.
  const std::size_t desktop = current.empty() ? 0 : static_cast<std::size_t>(current.front());
  // Desktop 2 needs at least 12 values and takes areas[8] to areas[11]; a shorter list yields
  // nothing.
  if (areas.size() < 4 * (desktop + 1)) return std::nullopt;
  const long* area = &areas[4 * desktop];
  return GdkRectangle{static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
                      static_cast<int>(area[3])};
}

}  // namespace dp::gtk
