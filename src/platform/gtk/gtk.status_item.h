// The status item on the Linux desktop. Preferred: a StatusNotifierItem on
// the session bus with its menu exported over dbusmenu, registered with the
// org.kde.StatusNotifierWatcher (again whenever the watcher comes back).
// While no watcher takes it, on X11: an XEmbed tray icon with the count drawn
// into the icon. With neither, nothing shows and the rest of the program runs on.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gtk/gtk.menus.h"
#include "platform/gtk/gtk.object.h"
#include "platform/platform.h"

typedef struct _DbusmenuServer DbusmenuServer;
typedef struct _DbusmenuMenuitem DbusmenuMenuitem;

namespace dp::gtk {

class StatusItem {
 public:
  struct Handlers {
    std::function<void()> clicked;  // the primary click
    MenuChosen chosen;              // an item of the menu
  };

  // Call on the UI thread; the item lives until it is destroyed. xembed:
  // whether the display is X11's, where trays without the D-Bus item embed icons.
  StatusItem(const Menu& menu, Handlers handlers, bool xembed);
  ~StatusItem();
  StatusItem(const StatusItem&) = delete;
  StatusItem& operator=(const StatusItem&) = delete;

  // The text beside the icon; empty removes it.
  void set_label(std::string_view label);
  void set_accelerator(std::string_view id, std::string_view accelerator);

 private:
  // D-Bus
  void on_bus_name_acquired();
  void on_bus_name_lost();
  void on_watcher_appeared();
  void on_watcher_vanished();
  void register_with_watcher();
  void on_registered(bool ok);
  GVariant* property(const char* name);
  void call_method(const char* method, GDBusMethodInvocation* invocation);
  void emit_signal(const char* name, GVariant* parameters);
  // XEmbed fallback
  void show_fallback(bool show);
  void update_fallback_icon();
  void pop_menu();

  Handlers handlers_;
  std::string label_;
  GtkWidget* menu_ = nullptr;  // for ContextMenu and the fallback's right click

  Ref<GDBusConnection> bus_;
  std::string bus_name_;
  guint object_id_ = 0;
  guint name_owner_id_ = 0;
  guint watcher_watch_id_ = 0;
  bool name_acquired_ = false;
  bool watcher_present_ = false;
  Ref<GCancellable> cancellable_;

  Ref<DbusmenuServer> menu_server_;
  Ref<DbusmenuMenuitem> menu_root_;

  bool xembed_;
  Ref<GObject> fallback_;  // the GtkStatusIcon, made when first needed
  int fallback_size_ = 22;
};

}  // namespace dp::gtk
