#include "platform/gtk/gtk.platform.h"

#include <algorithm>
#include <cmath>

#include "app_config.h"
#include "platform/gtk/wayland.panel_surface.h"
#include "platform/gtk/x11.panel_surface.h"

namespace dp::gtk {

namespace {

int whole(double points) { return static_cast<int>(std::lround(points)); }

}  // namespace

void GtkPlatform::create_panel_window() {
  GtkWidget* widget = gtk_application_window_new(application_.get());
  window_ = GTK_WINDOW(widget);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(widget), FALSE);
  gtk_window_set_title(window_, std::string(config::product_name).c_str());
  gtk_window_set_decorated(window_, FALSE);
  gtk_window_set_accept_focus(window_, TRUE);
  gtk_window_set_default_size(window_, 400, 800);
  // Transparent: an RGBA visual, and no background of the window's own. Only
  // a compositing manager turns the unpainted parts see-through; without one
  // they show black.
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_window_get_screen(window_))) gtk_widget_set_visual(widget, rgba);
  gtk_widget_set_app_paintable(widget, TRUE);
  if (backend_ == DisplayBackend::wayland)
    surface_ = std::make_unique<LayerShellPanelSurface>();
  else
    surface_ = std::make_unique<X11PanelSurface>();
  surface_->prepare(window_);
  pending_launches_ = std::make_unique<PendingLaunches>(window_);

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
                             return FALSE;
                           }),
                           this);
  // Realized but not shown, so that geometry queries work from the start.
  gtk_widget_realize(widget);
  panel_scale_ = gtk_widget_get_scale_factor(widget);
  read_panel_frame();
}

void GtkPlatform::read_panel_frame() { panel_frame_.set(surface_->frame()); }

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
    if (window_) surface_->show();
  });
}

void GtkPlatform::focus_panel_window() {
  on_ui_later([this] {
    ++focus_requests_;
    if (window_) surface_->focus();
  });
}

void GtkPlatform::hide_panel_window() {
  on_ui_later([this] {
    if (window_) surface_->hide();
  });
}

void GtkPlatform::set_panel_size(double width, double height) {
  on_ui_later([this, width, height] {
    if (window_) surface_->set_size(whole(width), whole(height));
  });
}

void GtkPlatform::set_panel_position(double x, double y) {
  on_ui_later([this, x, y] {
    if (window_) surface_->set_position(whole(x), whole(y));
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

void GtkPlatform::set_panel_ignores_mouse(bool ignore) {
  on_ui_later([this, ignore] {
    if (window_) surface_->set_ignores_mouse(ignore);
  });
}

void GtkPlatform::set_panel_input_area(double left, double top, double right, double bottom) {
  // Whole logical pixels covering the area, within what a cairo rectangle holds.
  auto pixel = [](double value) { return static_cast<int>(std::clamp(value, -1e6, 1e6)); };
  cairo_rectangle_int_t area{pixel(std::floor(left)), pixel(std::floor(top)), 0, 0};
  area.width = std::max(0, pixel(std::ceil(right)) - area.x);
  area.height = std::max(0, pixel(std::ceil(bottom)) - area.y);
  on_ui_later([this, area] {
    if (window_) surface_->set_input_area(area);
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
    page_zoom_ = zoom;
    show_page_zoom();
  });
}

// WebKit scales the page by the font resolution itself: the zoom level is
// what is left of the zoom asked for.
void GtkPlatform::show_page_zoom() {
  if (view_) webkit_web_view_set_zoom_level(view_, page_zoom_ / watch_text_scale().webkit_scale());
}

TextScale& GtkPlatform::watch_text_scale() {
  if (!text_scale_) {
    text_scale_ = std::make_unique<TextScale>([this] {
      show_page_zoom();
      const double factor = text_scale_->factor();
      if (factor == reported_text_scale_) return;
      reported_text_scale_ = factor;
      if (handlers_.text_scale_changed) handlers_.text_scale_changed(factor);
    });
    reported_text_scale_ = text_scale_->factor();
  }
  return *text_scale_;
}

std::optional<double> GtkPlatform::text_scale() {
  return on_ui([this]() -> std::optional<double> { return watch_text_scale().factor(); });
}

bool GtkPlatform::screen_reader_running() {
  return on_ui([this] {
    if (!screen_reader_) {
      screen_reader_ = std::make_unique<ScreenReaderWatch>([this](bool running) {
        if (handlers_.screen_reader_changed) handlers_.screen_reader_changed(running);
      });
    }
    return screen_reader_->running();
  });
}

}  // namespace dp::gtk
