// Watching the notes folders through GIO's file monitors (inotify on Linux):
// the kernel wakes the program only when an entry changes.
#include <gio/gio.h>

#include "platform/gtk/gtk.platform.h"

namespace dp::gtk {

namespace {

std::filesystem::path path_of(GFile* file) {
  OwnedText path(g_file_get_path(file));
  return path ? std::filesystem::path(path.get()) : std::filesystem::path();
}

}  // namespace

void GtkPlatform::watch_folders(const std::vector<std::filesystem::path>& folders,
                                std::function<void(const std::filesystem::path& entry)> changed) {
  on_ui([&] {
    folder_changed_ = std::move(changed);
    folder_monitors_.clear();
    for (const auto& folder : folders) {
      auto file = adopt(g_file_new_for_path(folder.c_str()));
      // Moves within the folder come as one rename with both names.
      GFileMonitor* monitor =
          g_file_monitor_directory(file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
      if (!monitor) continue;
      g_signal_connect_swapped(
          monitor, "changed",
          G_CALLBACK(+[](GtkPlatform* self, GFile* entry, GFile* other, GFileMonitorEvent event) {
            if (!self->folder_changed_) return;
            if (event == G_FILE_MONITOR_EVENT_PRE_UNMOUNT || event == G_FILE_MONITOR_EVENT_UNMOUNTED) return;
            self->folder_changed_(path_of(entry));
            if (event == G_FILE_MONITOR_EVENT_RENAMED && other) self->folder_changed_(path_of(other));
          }),
          this);
      folder_monitors_.push_back(adopt(monitor));
    }
  });
}

}  // namespace dp::gtk
