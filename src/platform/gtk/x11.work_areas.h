// Changes of the work areas (the screen less panels and docks).
//
// Window managers publish them as properties of the root window, which GDK
// reads afresh on every request but announces no change of.
#pragma once

#include <gdk/gdk.h>

#include <functional>

namespace dp::gtk {

class X11WorkAreaWatch {
 public:
  // Calls on_change on the UI thread whenever a work area may have changed.
  X11WorkAreaWatch(GdkDisplay* display, std::function<void()> on_change);
  ~X11WorkAreaWatch();
  X11WorkAreaWatch(const X11WorkAreaWatch&) = delete;
  X11WorkAreaWatch& operator=(const X11WorkAreaWatch&) = delete;

 private:
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);

  GdkDisplay* display_;
  GdkWindow* root_ = nullptr;
  std::function<void()> on_change_;
};

}  // namespace dp::gtk
