#include "platform/gtk/x11.panel_surface.h"

#include "platform/gtk/gtk.platform.h"

// After the platform header: Xlib defines CursorShape as a macro.
#include <gdk/gdkx.h>

#include <memory>

namespace dp::gtk {

namespace {

struct RegionDeleter {
  void operator()(cairo_region_t* region) const { cairo_region_destroy(region); }
};

}  // namespace

void X11PanelSurface::prepare(GtkWindow* window) {
  window_ = window;
  gtk_window_set_keep_above(window_, TRUE);
  gtk_window_set_skip_taskbar_hint(window_, TRUE);
  gtk_window_set_skip_pager_hint(window_, TRUE);
  // On every workspace: the shortcut shows the panel wherever the user is.
  gtk_window_stick(window_);
  gtk_window_set_type_hint(window_, GDK_WINDOW_TYPE_HINT_UTILITY);
  gtk_window_set_focus_on_map(window_, TRUE);
  g_signal_connect_swapped(window_, "map-event", G_CALLBACK(+[](X11PanelSurface* self) -> gboolean {
                             if (self->focus_when_mapped_) self->focus_now();
                             return FALSE;
                           }),
                           this);
}

void X11PanelSurface::show() {
  // Again at each show: a window manager may have dropped the state while
  // the panel was unmapped, and a show belongs on the current workspace.
  gtk_window_stick(window_);
  gtk_widget_show_all(GTK_WIDGET(window_));
  if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_))) gdk_window_raise(gdk_window);
}

void X11PanelSurface::focus() {
  if (!gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  // Window managers take focus requests only for mapped windows; a window
  // shown a moment ago is mapped once the server says so.
  if (gtk_widget_get_mapped(GTK_WIDGET(window_)))
    focus_now();
  else
    focus_when_mapped_ = true;
}

void X11PanelSurface::focus_now() {
  focus_when_mapped_ = false;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk_window) return;
  // The server's current time: newer than any input the user gave another
  // window, so focus-stealing prevention lets the request through.
  guint32 time = GDK_IS_X11_WINDOW(gdk_window) ? gdk_x11_get_server_time(gdk_window) : GDK_CURRENT_TIME;
  gtk_window_present_with_time(window_, time);
}

void X11PanelSurface::hide() {
  focus_when_mapped_ = false;
  gtk_widget_hide(GTK_WIDGET(window_));
}

void X11PanelSurface::set_size(int width, int height) {
  // A size request, so the window can still be resized by us later (a
  // non-resizable window is fitted to its content by GTK).
  gtk_widget_set_size_request(GTK_WIDGET(window_), width, height);
  gtk_window_resize(window_, width, height);
}

void X11PanelSurface::set_position(int x, int y) { gtk_window_move(window_, x, y); }

std::optional<PixelRect> X11PanelSurface::frame() const {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk_window) return std::nullopt;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk_window, &frame);
  return physical(frame, gdk_window_get_scale_factor(gdk_window));
}

// Ignoring the mouse, the window takes clicks only on the content, so a
// click there is never lost to the window below while the pointer watcher
// has yet to see the pointer arrive; otherwise no shape: the whole window.
void X11PanelSurface::apply_input_shape() {
  std::unique_ptr<cairo_region_t, RegionDeleter> shape(ignores_mouse_ ? cairo_region_create_rectangle(&input_area_)
                                                                       : nullptr);
  gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), shape.get());
}

void X11PanelSurface::set_ignores_mouse(bool ignore) {
  ignores_mouse_ = ignore;
  apply_input_shape();
}

void X11PanelSurface::set_input_area(const cairo_rectangle_int_t& area) {
  input_area_ = area;
  if (ignores_mouse_) apply_input_shape();
}

}  // namespace dp::gtk
