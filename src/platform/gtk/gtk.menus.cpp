/*
 * Builds GtkMenu widgets from Menu entries and routes a chosen item's id to a MenuChosen callback
 * stored on the menu itself. Each item carries its id as object data, which set_menu_accelerator
 * also uses to find items. Accelerator text is parsed into a GDK key and modifier mask for the
 * labels. popup_at_pointer places a menu at the pointer's current spot without needing an input
 * event, and install_main_menu_keys binds Ctrl+Q and Ctrl+W through an accelerator group.
 */
#include "platform/gtk/gtk.menus.h"

#include <memory>

#include "lib/accelerator.h"

namespace dp::gtk {

namespace {

// Object-data keys: the item's id string, and the menu's MenuChosen callback shared by all of its
// items.
constexpr const char* kItemId = "driftpocket-menu-id";
constexpr const char* kChosen = "driftpocket-menu-chosen";

// Hands a heap value to GLib, which frees it with the object it is attached to.
template <class T>
void attach(gpointer object, const char* key, T value) {
  // Ownership moves from the unique_ptr to GLib; the destroy notify wraps the pointer in a
  // temporary unique_ptr, so the value is deleted when the object is finalized or the key is set
  // again.
  g_object_set_data_full(G_OBJECT(object), key, std::make_unique<T>(std::move(value)).release(),
                         [](gpointer data) { std::unique_ptr<T>(static_cast<T*>(data)); });
}

void on_item_activated(GtkMenuItem* item, gpointer chosen) {
  auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemId));
  // The id is read from the activated item itself, so one handler pointer serves every item in the
  // menu.
  if (id) (*static_cast<MenuChosen*>(chosen))(id);
}

void show_accelerator(GtkWidget* item, std::optional<KeyCombination> keys) {
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
  if (!GTK_IS_ACCEL_LABEL(label)) return;
  gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keys ? keys->key : 0,
                            keys ? keys->modifiers : GdkModifierType(0));
}

struct Action {
  std::function<void()> run;
};

gboolean on_accelerator(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer action) {
  static_cast<Action*>(action)->run();
  return TRUE;
}

void connect_key(GtkAccelGroup* group, guint key, std::function<void()> run) {
  auto action = std::make_unique<Action>(Action{std::move(run)}).release();
  // The closure owns the Action: its finalize notify deletes it when the accel group lets the
  // closure go, so the std::function lives exactly as long as the key binding.
  GClosure* closure = g_cclosure_new(G_CALLBACK(on_accelerator), action, [](gpointer data, GClosure*) {
    std::unique_ptr<Action>(static_cast<Action*>(data));
  });
  // Every key connected here requires Control alone, so Ctrl+Q and Ctrl+W match while a plain Q or
  // W does not.
  gtk_accel_group_connect(group, key, GDK_CONTROL_MASK, GtkAccelFlags(0), closure);
}

}  // namespace

std::optional<KeyCombination> key_combination(std::string_view accelerator) {
  auto parsed = parse_accelerator(accelerator);
  if (!parsed) return std::nullopt;
  guint key = gdk_keyval_from_name(parsed->keysym.c_str());
  // An unknown keysym name yields GDK_KEY_VoidSymbol, and zero is treated the same way, so
  // unreadable text gives nothing rather than a key of zero.
  if (key == GDK_KEY_VoidSymbol || key == 0) return std::nullopt;
  unsigned modifiers = 0;
  if (parsed->ctrl) modifiers |= GDK_CONTROL_MASK;
  if (parsed->alt) modifiers |= GDK_MOD1_MASK;
  if (parsed->shift) modifiers |= GDK_SHIFT_MASK;
  if (parsed->super) modifiers |= GDK_SUPER_MASK;
  return KeyCombination{key, GdkModifierType(modifiers)};
}

GtkWidget* build_menu(const Menu& menu, MenuChosen chosen) {
  GtkWidget* widget = gtk_menu_new();
  attach(widget, kChosen, std::move(chosen));
  // The callback was moved into object data, so its address is read back from there; it stays
  // valid while the menu lives.
  auto* handler = static_cast<MenuChosen*>(g_object_get_data(G_OBJECT(widget), kChosen));
  for (const auto& entry : menu) {
    GtkWidget* item;
    if (entry.is_separator()) {
      item = gtk_separator_menu_item_new();
    } else {
      item = gtk_menu_item_new_with_label(entry.label.c_str());
      g_object_set_data_full(G_OBJECT(item), kItemId, g_strdup(entry.id.c_str()), g_free);
      if (entry.accelerator) show_accelerator(item, key_combination(*entry.accelerator));
      // The handler lives as long as the menu, and so as long as its items.
      g_signal_connect(item, "activate", G_CALLBACK(on_item_activated), handler);
    }
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(widget), item);
  }
  return widget;
}

void set_menu_accelerator(GtkWidget* menu, std::string_view id, std::optional<KeyCombination> keys) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* child = children; child; child = child->next) {
    auto* item_id = static_cast<const char*>(g_object_get_data(G_OBJECT(child->data), kItemId));
    if (item_id && id == item_id) show_accelerator(GTK_WIDGET(child->data), keys);
  }
  g_list_free(children);
}

Result<void> popup_at_pointer(GtkWidget* menu, GtkWindow* over, AfterClose after_close) {
  // A menu that is already attached keeps its widget; otherwise it is tied to the window given.
  if (over && !gtk_menu_get_attach_widget(GTK_MENU(menu))) gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(over), nullptr);
  if (after_close == AfterClose::destroy) {
    // An item's "activate" comes after the menu's "deactivate", so the
    // menu goes only once the current event is handled.
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                       g_idle_add_full(
                           G_PRIORITY_DEFAULT_IDLE,
                           [](gpointer widget) {
                             gtk_widget_destroy(GTK_WIDGET(widget));
                             return G_SOURCE_REMOVE;
                           },
                           g_object_ref(shell), g_object_unref);
                     }),
                     nullptr);
  }
  // At the pointer's place over the window (or the screen), worked out here:
  // a menu asked for by the page or over D-Bus has no input event to go by.
  GdkWindow* anchor = over && gtk_widget_get_mapped(GTK_WIDGET(over)) ? gtk_widget_get_window(GTK_WIDGET(over))
                                                                       : gdk_get_default_root_window();
  // The position of the default seat's pointer, relative to the anchor, becomes a 1×1 rectangle
  // for the menu to open at.
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(anchor)));
  GdkRectangle at{0, 0, 1, 1};
  gdk_window_get_device_position(anchor, pointer, &at.x, &at.y, nullptr);
  gtk_menu_popup_at_rect(GTK_MENU(menu), anchor, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
  // A menu that is still hidden after the popup call counts as a failure. A menu meant to be
  // destroyed after closing is destroyed here at once.
  if (!gtk_widget_get_visible(menu)) {
    if (after_close == AfterClose::destroy) gtk_widget_destroy(menu);
    return fail("the menu could not be shown");
  }
  return {};
}

void install_main_menu_keys(GtkWindow* window, MenuChosen chosen, std::function<void()> close_requested) {
  GtkAccelGroup* group = gtk_accel_group_new();
  // The quit key reports the same id a menu item would, so the core handles both alike.
  connect_key(group, GDK_KEY_q, [chosen = std::move(chosen)] { chosen("quit"); });
  connect_key(group, GDK_KEY_w, std::move(close_requested));
  gtk_window_add_accel_group(window, group);
  g_object_unref(group);  // the window holds it
}

}  // namespace dp::gtk
