#include "platform/gtk/gtk.pending_launches.h"

#include <utility>

namespace dp::gtk {

namespace {

// Longer than a compositor takes to focus a new window on a busy machine;
// short enough for a desktop that never does.
constexpr guint give_up_ms = 2000;

}  // namespace

PendingLaunches::PendingLaunches(GtkWindow* window) : window_(window) {
  const auto settled = G_CALLBACK(+[](PendingLaunches* self) {
    if (gtk_window_is_active(self->window_) || !gtk_widget_get_visible(GTK_WIDGET(self->window_))) self->answer_all();
  });
  g_signal_connect_swapped(window_, "notify::is-active", settled, this);
  g_signal_connect_swapped(window_, "notify::visible", settled, this);
}

PendingLaunches::~PendingLaunches() {
  g_signal_handlers_disconnect_by_data(window_, this);
  answer_all();
}

void PendingLaunches::answer_when_focused(GApplicationCommandLine* command_line, int exit_code) {
  g_application_command_line_set_exit_status(command_line, exit_code);
  if (gtk_window_is_active(window_) || !gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  // The launch ends when its last reference goes.
  waiting_.emplace_back(G_APPLICATION_COMMAND_LINE(g_object_ref(command_line)));
  if (give_up_timer_) return;
  give_up_timer_ = g_timeout_add(give_up_ms, +[](gpointer self) -> gboolean {
    static_cast<PendingLaunches*>(self)->give_up_timer_ = 0;
    static_cast<PendingLaunches*>(self)->answer_all();
    return G_SOURCE_REMOVE;
  }, this);
}

void PendingLaunches::answer_all() {
  if (give_up_timer_) g_source_remove(std::exchange(give_up_timer_, 0));
  waiting_.clear();
}

}  // namespace dp::gtk
