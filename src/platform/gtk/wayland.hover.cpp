/*
 * Reports where the pointer is over the panel while it is not the key window. The constructor
 * hooks the view's motion and leave signals and the window's active-state signal, passing this
 * object as handler data. The destructor drops those handlers by that data. Motion goes through
 * moved, which reads the pointer relative to the toplevel GdkWindow. Every report passes through
 * tell, which sends [x, y] or null only when the value has changed.
 */
#include "platform/gtk/wayland.hover.h"

#include <cmath>

namespace dp::gtk {

SurfaceHover::SurfaceHover(GtkWindow* window, GtkWidget* view, std::function<void(const Json&)> report)
    : window_(window), view_(view), report_(std::move(report)) {
  gtk_widget_add_events(view_, GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK);
  // Ahead of the view's own handlers, which take the events.
  g_signal_connect_swapped(view_, "motion-notify-event", G_CALLBACK(+[](SurfaceHover* self, GdkEventMotion* event) {
                             self->moved(event->device);
                             return FALSE;
                           }),
                           this);
  g_signal_connect_swapped(view_, "leave-notify-event", G_CALLBACK(+[](SurfaceHover* self, GdkEventCrossing* event) {
                             // A leave into a child window (GDK_NOTIFY_INFERIOR) keeps the pointer
                             // over the content, so only other leaves report null.
                             if (event->detail != GDK_NOTIFY_INFERIOR) self->tell(std::nullopt);
                             return FALSE;
                           }),
                           this);
  g_signal_connect_swapped(window_, "notify::is-active", G_CALLBACK(+[](SurfaceHover* self) {
                             if (gtk_window_is_active(self->window_)) self->tell(std::nullopt);
                           }),
                           this);
}

SurfaceHover::~SurfaceHover() {
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
}

void SurfaceHover::moved(GdkDevice* pointer) {
  // While the panel is key, motion is ignored; the is-active handler has already sent null.
  if (gtk_window_is_active(window_)) return;
  GdkWindow* top = gtk_widget_get_window(GTK_WIDGET(window_));
  double x = 0;
  double y = 0;
  // From the window's top-left, the page's origin.
  if (!top) return;
  gdk_window_get_device_position_double(top, pointer, &x, &y, nullptr);
  // Truncation goes toward zero, so 12.9 gives 12 and -0.5 gives 0.
  tell(std::pair{static_cast<std::int32_t>(std::trunc(x)), static_cast<std::int32_t>(std::trunc(y))});
}

void SurfaceHover::tell(Position hover) {
  // Repeats are dropped. last_ starts empty, so a null before any point is never sent.
  if (hover == last_) return;
  last_ = hover;
  report_(hover ? Json::array({hover->first, hover->second}) : Json(nullptr));
}

}  // namespace dp::gtk
