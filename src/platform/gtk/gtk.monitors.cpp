/*
 * Keeps the platform's view of the monitors, the pointer and the cursor. watch_monitors connects
 * GDK's display and screen signals and an X11 work-area watch to read_monitors, which describes
 * every monitor in physical pixels and stores the layout in monitor_layout_. monitors() and
 * main_monitor() only read that stored copy through its with() accessor, and the pointer queries
 * go to the X11 pointer helper, so none of them calls the UI thread. set_cursor does its work on
 * the UI thread.
 */
#include <array>
#include <string_view>

#include "platform/gtk/gtk.platform.h"
namespace dp::gtk {

namespace {

// Maps shapes to CSS cursor names; arrow falls through to "default".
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

PixelRect physical(const GdkRectangle& r, int scale) {
  // Multiplying by the integer scale turns GDK's application pixels into device pixels, with
  // negative sizes clamped to zero before the unsigned cast: a 1920×1080 monitor at scale 2
  // becomes 3840×2160.
  return PixelRect{r.x * scale, r.y * scale, static_cast<std::uint32_t>(std::max(r.width, 0) * scale),
                   static_cast<std::uint32_t>(std::max(r.height, 0) * scale)};
}

Monitor GtkPlatform::describe(GdkMonitor* monitor) const {
  GdkRectangle frame;
  GdkRectangle work_area;
  gdk_monitor_get_geometry(monitor, &frame);
  gdk_monitor_get_workarea(monitor, &work_area);
  // GDK's Wayland backend knows no work area but the screen; the one the
  // compositor publishes to XWayland's clients, where it does, is this
  // screen's part of it.
  GdkRectangle published;
  // When a published work area is readable, its overlap with this monitor replaces GDK's; if they
  // do not overlap, GDK's value stays.
  if (auto area = xwayland_work_area_ ? xwayland_work_area_->read() : std::nullopt)
    if (gdk_rectangle_intersect(&frame, &*area, &published)) work_area = published;
  int scale = gdk_monitor_get_scale_factor(monitor);
  return Monitor{physical(frame, scale), physical(work_area, scale), static_cast<double>(scale)};
}

GdkMonitor* GtkPlatform::monitor_of_panel() const {
  if (!window_) return nullptr;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk_window) return nullptr;
  // An unrealized window has no GdkWindow, so the panel has no monitor until it is realized.
  return gdk_display_get_monitor_at_window(gdk_window_get_display(gdk_window), gdk_window);
}

void GtkPlatform::read_monitors() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return monitor_layout_.set(std::nullopt);
  MonitorLayout layout;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) layout.all.push_back(describe(monitor));
  // X servers without a designated primary output have none; the first
  // monitor then stands in for it.
  GdkMonitor* main = gdk_display_get_primary_monitor(display);
  if (!main && gdk_display_get_n_monitors(display) > 0) main = gdk_display_get_monitor(display, 0);
  if (main) layout.main = describe(main);
  // GDK and the window manager report one change through several signals;
  // the core hears of each new layout once.
  const bool changed = monitor_layout_.with([&](std::optional<MonitorLayout>& known) {
    // differs is false on the first read, when nothing was known, so the first layout is stored
    // without calling monitors_changed; an unchanged layout is stored silently too.
    const bool differs = known && *known != layout;
    known = std::move(layout);
    return differs;
  });
  if (changed && handlers_.monitors_changed) handlers_.monitors_changed();
}

void GtkPlatform::watch_monitors() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  const auto refresh = G_CALLBACK(+[](GtkPlatform* self) { self->read_monitors(); });
  g_signal_connect_swapped(display, "monitor-added", refresh, this);
  g_signal_connect_swapped(display, "monitor-removed", refresh, this);
  GdkScreen* screen = gdk_display_get_default_screen(display);
  g_signal_connect_swapped(screen, "monitors-changed", refresh, this);
  g_signal_connect_swapped(screen, "size-changed", refresh, this);
  // The work-area watch also calls back into read_monitors. The first read comes last, so the
  // layout is known once every watch is in place.
  work_areas_ = std::make_unique<X11WorkAreaWatch>(display, [this] { read_monitors(); });
  read_monitors();
}

std::optional<std::vector<Monitor>> GtkPlatform::monitors() {
  return monitor_layout_.with([](const std::optional<MonitorLayout>& layout) -> std::optional<std::vector<Monitor>> {
    if (!layout) return std::nullopt;
    return layout->all;
  });
}

std::optional<Monitor> GtkPlatform::main_monitor() {
  return monitor_layout_.with([](const std::optional<MonitorLayout>& layout) -> std::optional<Monitor> {
    if (!layout) return std::nullopt;
    return layout->main;
  });
}

std::optional<Point> GtkPlatform::pointer_position() {
  auto state = pointer_ ? pointer_->query() : std::nullopt;
  if (!state) return std::nullopt;
  return Point{static_cast<double>(state->x), static_cast<double>(state->y)};
}

bool GtkPlatform::pointer_known_everywhere() { return backend_ == DisplayBackend::x11; }

std::optional<bool> GtkPlatform::mouse_buttons_down() {
  auto state = pointer_ ? pointer_->query() : std::nullopt;
  if (!state) return std::nullopt;
  return state->buttons_down;
}

void GtkPlatform::set_cursor(CursorShape shape) {
  // Posted without waiting, since nothing is returned. If the view or its GdkWindow does not exist
  // yet, the cursor is left unchanged.
  on_ui_later([this, shape] {
    if (!view_) return;
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(view_));
    if (!gdk_window) return;
    auto cursor = adopt(gdk_cursor_new_from_name(gdk_window_get_display(gdk_window), cursor_name(shape).data()));
    gdk_window_set_cursor(gdk_window, cursor.get());
  });
}

}  // namespace dp::gtk
