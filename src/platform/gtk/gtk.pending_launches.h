// Later launches that showed the panel (--show, --toggle, --new) end once the
// panel has the keyboard, so that keys typed right after the command reach
// it: a desktop maps and focuses the window some time after the program asked,
// a moment a busy machine draws out past the command's end. Where the desktop
// does not give the keyboard, they end after a while anyway.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <vector>

#include "platform/gtk/gtk.object.h"

namespace dp::gtk {

class PendingLaunches {
 public:
  explicit PendingLaunches(GtkWindow* window);
  ~PendingLaunches();
  PendingLaunches(const PendingLaunches&) = delete;
  PendingLaunches& operator=(const PendingLaunches&) = delete;

  // Keeps the launch waiting, with its exit code set, until the panel has
  // the keyboard or is hidden again; at once when it has it already.
  void answer_when_focused(GApplicationCommandLine* command_line, int exit_code);

 private:
  void answer_all();

  GtkWindow* window_;
  std::vector<Ref<GApplicationCommandLine>> waiting_;
  guint give_up_timer_ = 0;
};

}  // namespace dp::gtk
