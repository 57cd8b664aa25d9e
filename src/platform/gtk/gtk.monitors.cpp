#include <array>
#include <string_view>

#include "platform/gtk/gtk.platform.h"

namespace dp::gtk {

namespace {

PixelRect physical(const GdkRectangle& r, int scale) {
  return PixelRect{r.x * scale, r.y * scale, static_cast<std::uint32_t>(std::max(r.width, 0) * scale),
                   static_cast<std::uint32_t>(std::max(r.height, 0) * scale)};
}

GdkDevice* pointer_device(GdkDisplay* display) {
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

std::string_view cursor_name(CursorShape shape) {
  switch (shape) {
    case CursorShape::pointer: return "pointer";
    case CursorShape::open_hand: return "grab";
    case CursorShape::closed_hand: return "grabbing";
    case CursorShape::text: return "text";
    case CursorShape::arrow: break;
  }
  return "default";
}

}  // namespace

Monitor GtkPlatform::describe(GdkMonitor* monitor) const {
  GdkRectangle frame;
  GdkRectangle work_area;
  gdk_monitor_get_geometry(monitor, &frame);
  gdk_monitor_get_workarea(monitor, &work_area);
  int scale = gdk_monitor_get_scale_factor(monitor);
  return Monitor{physical(frame, scale), physical(work_area, scale), static_cast<double>(scale)};
}

GdkMonitor* GtkPlatform::monitor_of_panel() const {
  if (!window_) return nullptr;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk_window) return nullptr;
  return gdk_display_get_monitor_at_window(gdk_window_get_display(gdk_window), gdk_window);
}

std::optional<std::vector<Monitor>> GtkPlatform::monitors() {
  return on_ui([this]() -> std::optional<std::vector<Monitor>> {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    std::vector<Monitor> list;
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
      if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) list.push_back(describe(monitor));
    return list;
  });
}

std::optional<Monitor> GtkPlatform::main_monitor() {
  return on_ui([this]() -> std::optional<Monitor> {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    // X servers without a designated primary output have none; the first
    // monitor then stands in for it.
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return std::nullopt;
    return describe(monitor);
  });
}

std::optional<Point> GtkPlatform::pointer_position() {
  return on_ui([]() -> std::optional<Point> {
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = pointer_device(display);
    if (!pointer) return std::nullopt;
    GdkScreen* screen = nullptr;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, &screen, &x, &y);
    if (!screen) return std::nullopt;
    // GDK answers in application pixels; one scale serves the whole X screen.
    int scale = gdk_window_get_scale_factor(gdk_screen_get_root_window(screen));
    return Point{static_cast<double>(x) * scale, static_cast<double>(y) * scale};
  });
}

std::optional<bool> GtkPlatform::mouse_buttons_down() {
  return on_ui([]() -> std::optional<bool> {
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = pointer_device(display);
    if (!pointer) return std::nullopt;
    GdkModifierType mask{};
    gdk_window_get_device_position(gdk_get_default_root_window(), pointer, nullptr, nullptr, &mask);
    constexpr unsigned buttons =
        GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK | GDK_BUTTON5_MASK;
    return (mask & buttons) != 0;
  });
}

void GtkPlatform::set_cursor(CursorShape shape) {
  on_ui_later([this, shape] {
    if (!view_) return;
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(view_));
    if (!gdk_window) return;
    auto cursor = adopt(gdk_cursor_new_from_name(gdk_window_get_display(gdk_window), cursor_name(shape).data()));
    gdk_window_set_cursor(gdk_window, cursor.get());
  });
}

}  // namespace dp::gtk
