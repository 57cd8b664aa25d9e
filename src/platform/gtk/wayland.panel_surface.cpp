#include "platform/gtk/wayland.panel_surface.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace dp::gtk {

namespace {

// A compositor that has not given the keyboard by then will not: the
// surface stops asking, so that it never holds the keyboard unasked.
constexpr guint give_up_asking_ms = 1000;

struct RegionDeleter {
  void operator()(cairo_region_t* region) const { cairo_region_destroy(region); }
};

}  // namespace

LayerShellPanelSurface::~LayerShellPanelSurface() {
  if (give_up_timer_) g_source_remove(give_up_timer_);
  if (after_paint_handler_) g_signal_handler_disconnect(waiting_clock_, after_paint_handler_);
}

void LayerShellPanelSurface::prepare(GtkWindow* window) {
  window_ = window;
  gtk_layer_init_for_window(window_);
  gtk_layer_set_namespace(window_, "driftpocket");
  // Above full-screen windows too: the panel comes only when asked for.
  gtk_layer_set_layer(window_, GTK_LAYER_SHELL_LAYER_OVERLAY);
  // The bottom edge too once it is known to be as tall as the screen.
  for (auto edge : {GTK_LAYER_SHELL_EDGE_TOP, GTK_LAYER_SHELL_EDGE_RIGHT}) gtk_layer_set_anchor(window_, edge, TRUE);
  // Reserves nothing, and stays clear of what bars reserve.
  gtk_layer_set_exclusive_zone(window_, 0);
  if (gtk_layer_get_protocol_version() >= 4) resting_mode_ = GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND;
  gtk_layer_set_keyboard_mode(window_, resting_mode_);
  // Each show makes a new Wayland surface, which starts taking input everywhere.
  g_signal_connect_swapped(window_, "map-event", G_CALLBACK(+[](LayerShellPanelSurface* self) -> gboolean {
                             self->apply_input_area();
                             return FALSE;
                           }),
                           this);
  g_signal_connect_swapped(window_, "notify::is-active", G_CALLBACK(+[](LayerShellPanelSurface* self) {
                             if (self->asking_ && gtk_window_is_active(self->window_)) self->settle_keyboard();
                           }),
                           this);
}

void LayerShellPanelSurface::set_keyboard_mode(GtkLayerShellKeyboardMode mode) {
  if (gtk_layer_get_keyboard_mode(window_) != mode) gtk_layer_set_keyboard_mode(window_, mode);
}

void LayerShellPanelSurface::show() {
  if (gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  // Compositors give the keyboard to a surface that maps asking for it.
  ask_for_keyboard();
  gtk_widget_show_all(GTK_WIDGET(window_));
}

void LayerShellPanelSurface::focus() {
  if (!gtk_widget_get_visible(GTK_WIDGET(window_)) || asking_ || gtk_window_is_active(window_)) return;
  ask_for_keyboard();
}

// Exclusive keyboard interactivity makes the compositor focus the surface
// when the mode arrives. Where that is also the resting mode, the surface
// first drops it, so that the compositor sees it arrive anew.
void LayerShellPanelSurface::ask_for_keyboard() {
  asking_ = true;
  if (give_up_timer_) g_source_remove(give_up_timer_);
  give_up_timer_ = g_timeout_add(give_up_asking_ms, +[](gpointer self) -> gboolean {
    auto* surface = static_cast<LayerShellPanelSurface*>(self);
    surface->give_up_timer_ = 0;
    surface->settle_keyboard();
    return G_SOURCE_REMOVE;
  }, this);
  if (gtk_widget_get_mapped(GTK_WIDGET(window_)) && gtk_layer_get_keyboard_mode(window_) == GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE) {
    set_keyboard_mode(GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
    after_next_commit([this] {
      if (asking_) set_keyboard_mode(GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
    });
  } else {
    set_keyboard_mode(GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
  }
}

// Back to the resting mode: keeps the keyboard it was given, and lets the
// user's clicks on other windows take it away.
void LayerShellPanelSurface::settle_keyboard() {
  asking_ = false;
  if (give_up_timer_) g_source_remove(std::exchange(give_up_timer_, 0));
  set_keyboard_mode(resting_mode_);
}

void LayerShellPanelSurface::after_next_commit(std::function<void()> then) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkFrameClock* clock = gdk_window ? gdk_window_get_frame_clock(gdk_window) : nullptr;
  if (!clock) return then();
  if (after_paint_handler_) g_signal_handler_disconnect(waiting_clock_, after_paint_handler_);
  after_commit_ = std::move(then);
  waiting_clock_ = clock;
  // The surface commits its pending state with the frame it paints next.
  after_paint_handler_ = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](LayerShellPanelSurface* self) {
                                                    g_signal_handler_disconnect(self->waiting_clock_,
                                                                                std::exchange(self->after_paint_handler_, 0));
                                                    std::exchange(self->after_commit_, {})();
                                                  }),
                                                  this);
  gtk_widget_queue_draw(GTK_WIDGET(window_));
}

void LayerShellPanelSurface::hide() {
  settle_keyboard();
  gtk_widget_hide(GTK_WIDGET(window_));
}

void LayerShellPanelSurface::set_size(int width, int height) {
  width_ = width;
  height_ = height;
  if (positioned_) apply_geometry();
}

void LayerShellPanelSurface::set_position(int x, int y) {
  x_ = x;
  y_ = y;
  positioned_ = true;
  apply_geometry();
}

// Margins from the edges of the screen that holds the position; the same
// margins stand on whichever output the compositor shows the panel on. A
// panel as tall as the screen is anchored at the bottom too: the compositor
// then keeps it clear of bars that reserve space through the layer shell,
// which no work area tells a Wayland program about.
void LayerShellPanelSurface::apply_geometry() {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x_, y_);
  if (!monitor) return;
  GdkRectangle screen;
  gdk_monitor_get_geometry(monitor, &screen);
  const bool full_height = y_ <= screen.y && y_ + height_ >= screen.y + screen.height;
  gtk_layer_set_anchor(window_, GTK_LAYER_SHELL_EDGE_BOTTOM, full_height);
  gtk_layer_set_margin(window_, GTK_LAYER_SHELL_EDGE_RIGHT, std::max(0, screen.x + screen.width - (x_ + width_)));
  gtk_layer_set_margin(window_, GTK_LAYER_SHELL_EDGE_TOP, std::max(0, y_ - screen.y));
  gtk_widget_set_size_request(GTK_WIDGET(window_), width_, full_height ? -1 : height_);
  gtk_window_resize(window_, width_, full_height ? 1 : height_);
}

// Wayland does not tell a program where its surfaces stand.
std::optional<PixelRect> LayerShellPanelSurface::frame() const { return std::nullopt; }

// The input region is the content at all times: nothing to switch.
void LayerShellPanelSurface::set_ignores_mouse(bool) {}

void LayerShellPanelSurface::set_input_area(const cairo_rectangle_int_t& area) {
  input_area_ = area;
  apply_input_area();
}

void LayerShellPanelSurface::apply_input_area() {
  if (!input_area_) return;
  std::unique_ptr<cairo_region_t, RegionDeleter> shape(cairo_region_create_rectangle(&*input_area_));
  gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), shape.get());
  // The region reaches the compositor with the surface's next commit: a
  // frame now, rather than whenever the page next paints.
  gtk_widget_queue_draw(GTK_WIDGET(window_));
}

}  // namespace dp::gtk
