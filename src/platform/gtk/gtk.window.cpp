#include "platform/gtk/gtk.platform.h"

// After the platform header: Xlib defines CursorShape as a macro.
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>

#include "app_config.h"

namespace dp::gtk {

namespace {

struct RegionDeleter {
  void operator()(cairo_region_t* region) const { cairo_region_destroy(region); }
};

int whole(double points) { return static_cast<int>(std::lround(points)); }

}  // namespace

void GtkPlatform::create_panel_window() {
  GtkWidget* widget = gtk_application_window_new(application_.get());
  window_ = GTK_WINDOW(widget);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(widget), FALSE);
  gtk_window_set_title(window_, std::string(config::product_name).c_str());
  gtk_window_set_decorated(window_, FALSE);
  gtk_window_set_keep_above(window_, TRUE);
  gtk_window_set_skip_taskbar_hint(window_, TRUE);
  gtk_window_set_skip_pager_hint(window_, TRUE);
  // On every workspace: the shortcut shows the panel wherever the user is.
  gtk_window_stick(window_);
  gtk_window_set_type_hint(window_, GDK_WINDOW_TYPE_HINT_UTILITY);
  gtk_window_set_accept_focus(window_, TRUE);
  gtk_window_set_focus_on_map(window_, TRUE);
  gtk_window_set_default_size(window_, 400, 800);
  // Transparent: an RGBA visual, and no background of the window's own. Only
  // a compositing manager turns the unpainted parts see-through; without one
  // they show black.
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_window_get_screen(window_))) gtk_widget_set_visual(widget, rgba);
  gtk_widget_set_app_paintable(widget, TRUE);

  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefers_dark_initially_, nullptr);

  // Closing the panel (Alt+F4, the window list) hides it the usual way; it
  // never ends the program.
  g_signal_connect_swapped(widget, "delete-event", G_CALLBACK(+[](GtkPlatform* self) -> gboolean {
                             if (self->handlers_.panel_close_requested) self->handlers_.panel_close_requested();
                             return TRUE;
                           }),
                           this);
  g_signal_connect_swapped(widget, "notify::is-active", G_CALLBACK(+[](GtkPlatform* self) {
                             const bool active = gtk_window_is_active(self->window_);
                             self->panel_active_ = active;
                             self->emit("window-focus", Json(active));
                           }),
                           this);
  g_signal_connect_swapped(widget, "notify::visible", G_CALLBACK(+[](GtkPlatform* self) {
                             self->panel_shown_ = gtk_widget_get_visible(GTK_WIDGET(self->window_));
                           }),
                           this);
  g_signal_connect_swapped(widget, "notify::scale-factor", G_CALLBACK(+[](GtkPlatform* self) {
                             self->panel_scale_ = gtk_widget_get_scale_factor(GTK_WIDGET(self->window_));
                             self->read_panel_frame();
                           }),
                           this);
  // The window manager reports every move and resize of the panel, its own
  // included, with a configure event.
  g_signal_connect_swapped(widget, "configure-event", G_CALLBACK(+[](GtkPlatform* self) -> gboolean {
                             self->read_panel_frame();
                             return FALSE;
                           }),
                           this);
  g_signal_connect_swapped(widget, "map-event", G_CALLBACK(+[](GtkPlatform* self) -> gboolean {
                             self->read_panel_frame();
                             if (self->focus_when_mapped_) self->focus_now();
                             return FALSE;
                           }),
                           this);
  // Realized but not shown, so that geometry queries work from the start.
  gtk_widget_realize(widget);
  panel_scale_ = gtk_widget_get_scale_factor(widget);
  read_panel_frame();
}

void GtkPlatform::read_panel_frame() {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk_window) return panel_frame_.set(std::nullopt);
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk_window, &frame);
  panel_frame_.set(physical(frame, gdk_window_get_scale_factor(gdk_window)));
}

// Set once before any other thread starts, never changed: no marshalling needed.
bool GtkPlatform::has_panel() { return window_ != nullptr; }

std::optional<bool> GtkPlatform::panel_visible() {
  if (!window_) return std::nullopt;
  return panel_shown_.load();
}

std::optional<bool> GtkPlatform::panel_is_key() {
  if (!window_) return std::nullopt;
  // GTK counts the window as inactive while a key grab is active, and the
  // global shortcut's own grab is active exactly when its press asks; then
  // the X server's input focus tells.
  if (shortcut_held_)
    return on_ui([this] {
      if (hotkeys_ && hotkeys_->key_held()) return hotkeys_->focus_within(gtk_widget_get_window(GTK_WIDGET(window_)));
      return gtk_window_is_active(window_) != FALSE;
    });
  return panel_active_.load();
}

void GtkPlatform::show_panel_window() {
  on_ui_later([this] {
    if (!window_) return;
    // Again at each show: a window manager may have dropped the state while
    // the panel was unmapped, and a show belongs on the current workspace.
    gtk_window_stick(window_);
    gtk_widget_show_all(GTK_WIDGET(window_));
    if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_))) gdk_window_raise(gdk_window);
  });
}

void GtkPlatform::focus_panel_window() {
  on_ui_later([this] {
    if (!window_ || !gtk_widget_get_visible(GTK_WIDGET(window_))) return;
    // Window managers take focus requests only for mapped windows; a window
    // shown a moment ago is mapped once the server says so.
    if (gtk_widget_get_mapped(GTK_WIDGET(window_)))
      focus_now();
    else
      focus_when_mapped_ = true;
  });
}

void GtkPlatform::focus_now() {
  focus_when_mapped_ = false;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk_window) return;
  // The server's current time: newer than any input the user gave another
  // window, so focus-stealing prevention lets the request through.
  guint32 time = GDK_IS_X11_WINDOW(gdk_window) ? gdk_x11_get_server_time(gdk_window) : GDK_CURRENT_TIME;
  gtk_window_present_with_time(window_, time);
}

void GtkPlatform::hide_panel_window() {
  on_ui_later([this] {
    if (!window_) return;
    focus_when_mapped_ = false;
    gtk_widget_hide(GTK_WIDGET(window_));
  });
}

void GtkPlatform::set_panel_size(double width, double height) {
  on_ui_later([this, width, height] {
    if (!window_) return;
    // A size request, so the window can still be resized by us later (a
    // non-resizable window is fitted to its content by GTK).
    gtk_widget_set_size_request(GTK_WIDGET(window_), whole(width), whole(height));
    gtk_window_resize(window_, whole(width), whole(height));
  });
}

void GtkPlatform::set_panel_position(double x, double y) {
  on_ui_later([this, x, y] {
    if (window_) gtk_window_move(window_, whole(x), whole(y));
  });
}

std::optional<PixelRect> GtkPlatform::panel_outer_frame() { return panel_frame_.get(); }

std::optional<double> GtkPlatform::panel_scale() {
  if (!window_) return std::nullopt;
  return static_cast<double>(panel_scale_.load());
}

std::optional<Monitor> GtkPlatform::panel_monitor() {
  return on_ui([this]() -> std::optional<Monitor> {
    GdkMonitor* monitor = monitor_of_panel();
    if (!monitor) return std::nullopt;
    return describe(monitor);
  });
}

// Ignoring the mouse, the window takes clicks only on the content, so a
// click there is never lost to the window below while the pointer watcher
// has yet to see the pointer arrive; otherwise no shape: the whole window.
void GtkPlatform::apply_input_shape() {
  if (!window_) return;
  std::unique_ptr<cairo_region_t, RegionDeleter> shape(ignores_mouse_ ? cairo_region_create_rectangle(&input_area_)
                                                                       : nullptr);
  gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), shape.get());
}

void GtkPlatform::set_panel_ignores_mouse(bool ignore) {
  on_ui_later([this, ignore] {
    ignores_mouse_ = ignore;
    apply_input_shape();
  });
}

void GtkPlatform::set_panel_input_area(double left, double top, double right, double bottom) {
  // Whole logical pixels covering the area, within what a cairo rectangle holds.
  auto pixel = [](double value) { return static_cast<int>(std::clamp(value, -1e6, 1e6)); };
  cairo_rectangle_int_t area{pixel(std::floor(left)), pixel(std::floor(top)), 0, 0};
  area.width = std::max(0, pixel(std::ceil(right)) - area.x);
  area.height = std::max(0, pixel(std::ceil(bottom)) - area.y);
  on_ui_later([this, area] {
    input_area_ = area;
    if (ignores_mouse_) apply_input_shape();
  });
}

void GtkPlatform::set_panel_appearance(Appearance appearance) {
  on_ui_later([this, appearance] {
    gboolean dark = appearance == Appearance::dark    ? TRUE
                    : appearance == Appearance::light ? FALSE
                                                      : prefers_dark_initially_;
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
  });
}

void GtkPlatform::set_page_zoom(double zoom) {
  on_ui_later([this, zoom] {
    if (view_) webkit_web_view_set_zoom_level(view_, zoom);
  });
}

std::optional<double> GtkPlatform::text_scale() {
  return on_ui([this]() -> std::optional<double> {
    if (!text_scale_) {
      text_scale_ = std::make_unique<TextScale>([this](double factor) {
        if (handlers_.text_scale_changed) handlers_.text_scale_changed(factor);
      });
    }
    return text_scale_->factor();
  });
}

}  // namespace dp::gtk
