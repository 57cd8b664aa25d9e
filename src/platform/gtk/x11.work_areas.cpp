#include "platform/gtk/x11.work_areas.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <string_view>

namespace dp::gtk {

X11WorkAreaWatch::X11WorkAreaWatch(GdkDisplay* display, std::function<void()> on_change)
    : display_(display), on_change_(std::move(on_change)) {
  if (!GDK_IS_X11_DISPLAY(display_)) return;
  root_ = gdk_screen_get_root_window(gdk_display_get_default_screen(display_));
  // Added to whatever the root window is already watched for, by GDK or others.
  Display* x = GDK_DISPLAY_XDISPLAY(display_);
  const Window root = GDK_WINDOW_XID(root_);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(x, root, &attributes)) XSelectInput(x, root, attributes.your_event_mask | PropertyChangeMask);
  gdk_window_add_filter(root_, filter, this);
}

X11WorkAreaWatch::~X11WorkAreaWatch() {
  if (root_) gdk_window_remove_filter(root_, filter, this);
}

GdkFilterReturn X11WorkAreaWatch::filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  auto* self = static_cast<X11WorkAreaWatch*>(data);
  const auto* event = static_cast<const XEvent*>(xevent);
  if (event->type != PropertyNotify) return GDK_FILTER_CONTINUE;
  // The EWMH area for all desktops, the desktop that picks one of them, and
  // GTK's own per-monitor areas.
  const std::string_view name = gdk_x11_get_xatom_name_for_display(self->display_, event->xproperty.atom);
  if (name == "_NET_WORKAREA" || name == "_NET_CURRENT_DESKTOP" || name.starts_with("_GTK_WORKAREAS_D"))
    self->on_change_();
  return GDK_FILTER_CONTINUE;
}

}  // namespace dp::gtk
