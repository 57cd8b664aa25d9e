/*
 * Publishes the program's tray item on a Linux desktop. There are two forms: a StatusNotifierItem
 * object on the session bus, whose GTK menu is mirrored into a dbusmenu tree, and an XEmbed
 * GtkStatusIcon as the fallback. The constructor exports the object and menu, owns a well-known
 * name and watches for the watcher. Registration runs only once both the name and the watcher are
 * present, and whichever of those two arrives last triggers it. Losing the name, losing the
 * watcher or failing to register shows the fallback, while a successful registration hides it.
 * Properties are answered on demand, and set_label pushes changes out by signal and redraws the
 * fallback.
 */
#include "platform/gtk/gtk.status_item.h"

#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <libdbusmenu-gtk/menuitem.h>
#include <unistd.h>

#include "app_config.h"
#include "platform/gtk/gtk.icon.h"

namespace dp::gtk {

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
// Key under which each dbusmenu item carries its menu entry's id, read back on activation and by
// set_accelerator.
constexpr const char* kItemId = "driftpocket-menu-id";

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="XAyatanaLabel" type="s" access="read"/>
    <property name="XAyatanaLabelGuide" type="s" access="read"/>
    <property name="XAyatanaOrderingIndex" type="u" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* item_interface() {
  // Parsed once; the description never changes.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // The description holds one interface, so index 0 is the item interface.
  return node->interfaces[0];
}

// Pixmap properties must still have the a(iiay) type when there is nothing to show, so an empty
// array of that type is returned.
GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// The installed symbolic icon, which the tray host draws in its own colours;
// none where the program runs uninstalled, and the host draws the pixmaps.
std::string themed_icon_name() {
  // For example, a bundle_id of "x" gives "x-symbolic"; when the theme lacks that icon the name is
  // empty, and the host uses IconPixmap.
  std::string name = std::string(config::bundle_id) + "-symbolic";
  return gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), name.c_str()) ? name : "";
}

GVariant* icon_pixmaps() {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  // Several sizes let the host pick the one nearest its panel; each entry is width, height and the
  // ARGB bytes.
  for (int size : {16, 22, 24, 32, 48}) {
    auto pixels = status_icon_argb(size);
    // g_variant_new_fixed_array copies the bytes, so pixels may be freed at the end of each
    // iteration.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixels.data(), pixels.size(), 1);
    g_variant_builder_add(&builder, "(ii@ay)", size, size, bytes);
  }
  return g_variant_builder_end(&builder);
}

}  // namespace

StatusItem::StatusItem(const Menu& menu, Handlers handlers, bool xembed)
    : handlers_(std::move(handlers)), xembed_(xembed) {
  menu_ = build_menu(menu, handlers_.chosen);
  // Taking ownership of the floating reference is balanced by the destroy and unref in the
  // destructor.
  g_object_ref_sink(menu_);

  bus_ = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  // Returning here leaves every id at zero and every Ref empty, which the destructor checks before
  // undoing anything.
  if (!bus_) {  // no session bus: only the XEmbed icon can show
    show_fallback(true);
    return;
  }
  cancellable_ = adopt(g_cancellable_new());

  // The menu, exported for the tray host to draw.
  menu_server_ = adopt(dbusmenu_server_new(kMenuPath));
  menu_root_ = adopt(dbusmenu_menuitem_new());
  for (const auto& entry : menu) {
    DbusmenuMenuitem* item = dbusmenu_menuitem_new();
    // Separators get only a type: no id and no handler, so they can never report a choice.
    if (entry.is_separator()) {
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
    } else {
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.label.c_str());
      // The id is copied into the item and freed along with it, so it does not depend on the Menu
      // that was passed in.
      g_object_set_data_full(G_OBJECT(item), kItemId, g_strdup(entry.id.c_str()), g_free);
      // An entry with no accelerator, or one that key_combination cannot parse, gets no shortcut.
      if (auto keys = entry.accelerator ? key_combination(*entry.accelerator) : std::nullopt)
        dbusmenu_menuitem_property_set_shortcut(item, keys->key, keys->modifiers);
      g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                       G_CALLBACK(+[](DbusmenuMenuitem* activated, guint, gpointer self) {
                         auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(activated), kItemId));
                         // An item without an id is ignored rather than passed to the handler.
                         if (id) static_cast<StatusItem*>(self)->handlers_.chosen(id);
                       }),
                       this);
    }
    dbusmenu_menuitem_child_append(menu_root_.get(), item);
    g_object_unref(item);
  }
  dbusmenu_server_set_root(menu_server_.get(), menu_root_.get());

  // The vtable is static and shared; the StatusItem comes through user_data. There is no property
  // setter because every property is read-only.
  static const GDBusInterfaceVTable vtable = {
      [](GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant*,
         GDBusMethodInvocation* invocation, gpointer self) {
        static_cast<StatusItem*>(self)->call_method(method, invocation);
      },
      [](GDBusConnection*, const char*, const char*, const char*, const char* name, GError**,
         gpointer self) -> GVariant* { return static_cast<StatusItem*>(self)->property(name); },
      nullptr,
      {},
  };
  // If registration fails, object_id_ stays zero and the destructor skips unregistering.
  object_id_ = g_dbus_connection_register_object(bus_.get(), kItemPath, item_interface(), &vtable, this, nullptr,
                                                 nullptr);

  // For example, pid 1234 gives "org.kde.StatusNotifierItem-1234-1", which is unique per process
  // on the bus.
  bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
  // GIO calls the lost handler both when the name is taken away and when it can never be had, so
  // either case leads to the fallback.
  name_owner_id_ = g_bus_own_name_on_connection(
      bus_.get(), bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const char*, gpointer self) { static_cast<StatusItem*>(self)->on_bus_name_acquired(); },
      [](GDBusConnection*, const char*, gpointer self) { static_cast<StatusItem*>(self)->on_bus_name_lost(); },
      this, nullptr);
  // GIO calls one of these two handlers at the start, so a missing watcher shows the fallback
  // straight away.
  watcher_watch_id_ = g_bus_watch_name_on_connection(
      bus_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, gpointer self) {
        static_cast<StatusItem*>(self)->on_watcher_appeared();
      },
      [](GDBusConnection*, const char*, gpointer self) { static_cast<StatusItem*>(self)->on_watcher_vanished(); },
      this, nullptr);
}

StatusItem::~StatusItem() {
  // Cancelling first makes a pending registration reply return early instead of reaching a freed
  // item.
  if (cancellable_) g_cancellable_cancel(cancellable_.get());
  if (watcher_watch_id_) g_bus_unwatch_name(watcher_watch_id_);
  if (name_owner_id_) g_bus_unown_name(name_owner_id_);
  if (object_id_) g_dbus_connection_unregister_object(bus_.get(), object_id_);
  if (menu_root_) {
    GList* children = dbusmenu_menuitem_get_children(menu_root_.get());
    // Disconnecting by this data means no activation can reach the object once it is gone.
    for (GList* child = children; child; child = child->next)
      g_signal_handlers_disconnect_by_data(child->data, this);
  }
  menu_server_.reset();
  menu_root_.reset();
  if (fallback_) g_signal_handlers_disconnect_by_data(fallback_.get(), this);
  fallback_.reset();
  // Destroy comes before the final unref, which releases the reference taken by ref_sink.
  gtk_widget_destroy(menu_);
  g_object_unref(menu_);
}

void StatusItem::on_bus_name_acquired() {
  name_acquired_ = true;
  // Only registers if the watcher is already known; otherwise on_watcher_appeared will do it.
  if (watcher_present_) register_with_watcher();
}

// Without its name the item cannot be found by any tray.
void StatusItem::on_bus_name_lost() {
  name_acquired_ = false;
  // This runs whatever the watcher's state, since no tray can find an item without its name.
  show_fallback(true);
}

void StatusItem::on_watcher_appeared() {
  watcher_present_ = true;
  // Mirror of on_bus_name_acquired: the later of the two events is the one that registers.
  if (name_acquired_) register_with_watcher();
}

void StatusItem::on_watcher_vanished() {
  watcher_present_ = false;
  // When the watcher returns, on_watcher_appeared registers again, and a successful reply hides
  // the fallback.
  show_fallback(true);
}

void StatusItem::register_with_watcher() {
  // A timeout of -1 uses the connection's default; the reply arrives on the main context.
  g_dbus_connection_call(
      bus_.get(), kWatcherName, "/StatusNotifierWatcher", kWatcherName, "RegisterStatusNotifierItem",
      g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
      [](GObject* bus, GAsyncResult* result, gpointer self) {
        GError* raw = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw);
        ErrorPtr error(raw);
        // The reply is freed at once; only whether it arrived is used below.
        if (reply) g_variant_unref(reply);
        // Once cancelled, the item is gone: touch nothing of it.
        if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        // Any other error, or no reply at all, counts as failure and shows the fallback.
        static_cast<StatusItem*>(self)->on_registered(reply != nullptr);
      },
      this);
}

// Success hides the fallback if one exists; failure shows it, on X11 only.
void StatusItem::on_registered(bool ok) { show_fallback(!ok); }

// Each read builds a new floating GVariant that GDBus takes over; for example, "Menu" answers the
// dbusmenu path and "IconPixmap" rebuilds the pixmaps.
GVariant* StatusItem::property(const char* name) {
  std::string_view n(name);
  auto text = [](std::string_view s) { return g_variant_new_string(std::string(s).c_str()); };
  if (n == "Category") return text("ApplicationStatus");
  if (n == "Id") return text(config::bundle_id);
  if (n == "Title") return text(config::product_name);
  if (n == "Status") return text("Active");
  if (n == "WindowId") return g_variant_new_int32(0);
  if (n == "IconName") return text(themed_icon_name());
  if (n == "IconPixmap") return icon_pixmaps();
  if (n == "OverlayIconPixmap" || n == "AttentionIconPixmap") return empty_pixmaps();
  if (n == "ToolTip")
    return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), std::string(config::product_name).c_str(), "");
  // False asks the host to send Activate on a primary click and ContextMenu for the menu, rather
  // than opening the menu itself.
  if (n == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (n == "Menu") return g_variant_new_object_path(kMenuPath);
  if (n == "XAyatanaLabel") return text(label_);
  if (n == "XAyatanaOrderingIndex") return g_variant_new_uint32(0);
  // All the unanswered names (IconThemePath, OverlayIconName, AttentionIconName,
  // AttentionMovieName and XAyatanaLabelGuide) are of type s, so an empty string matches each of
  // them.
  return text("");  // the names of icons we do not have, and the label guide
}

void StatusItem::call_method(const char* method, GDBusMethodInvocation* invocation) {
  std::string_view m(method);
  // Every method has no out arguments, so an empty reply is sent first; SecondaryActivate and
  // Scroll are answered and otherwise ignored.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (m == "Activate")
    handlers_.clicked();
  else if (m == "ContextMenu")
    pop_menu();
}

void StatusItem::emit_signal(const char* name, GVariant* parameters) {
  // Without a bus the signal is skipped.
  if (!bus_) return;
  g_dbus_connection_emit_signal(bus_.get(), nullptr, kItemPath, kItemInterface, name, parameters, nullptr);
}

void StatusItem::set_label(std::string_view label) {
  // An unchanged label sends no signals and causes no redraw.
  if (label == label_) return;
  label_ = label;
  // The XAyatana signal and the standard PropertiesChanged are both sent, so hosts that listen for
  // either one see the new label.
  emit_signal("XAyatanaNewLabel", g_variant_new("(ss)", label_.c_str(), ""));
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&changed, "{sv}", "XAyatanaLabel", g_variant_new_string(label_.c_str()));
  // A null for the as argument gives an empty list of invalidated properties.
  if (bus_)
    g_dbus_connection_emit_signal(bus_.get(), nullptr, kItemPath, "org.freedesktop.DBus.Properties",
                                  "PropertiesChanged",
                                  g_variant_new("(sa{sv}as)", kItemInterface, &changed, nullptr), nullptr);
  else
    g_variant_builder_clear(&changed);
  // The fallback draws the label into its icon, so it must be redrawn here.
  update_fallback_icon();
}

void StatusItem::set_accelerator(std::string_view id, std::string_view accelerator) {
  // An accelerator that cannot be parsed gives nullopt, which removes the shortcut from both
  // menus.
  auto keys = key_combination(accelerator);
  // The GTK menu is updated even without a bus, since the fallback and ContextMenu use it.
  set_menu_accelerator(menu_, id, keys);
  if (!menu_root_) return;
  GList* children = dbusmenu_menuitem_get_children(menu_root_.get());
  for (GList* child = children; child; child = child->next) {
    auto* item = DBUSMENU_MENUITEM(child->data);
    auto* item_id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemId));
    // Items are matched by their stored id; separators have none and are skipped.
    if (!item_id || id != item_id) continue;
    if (keys)
      dbusmenu_menuitem_property_set_shortcut(item, keys->key, keys->modifiers);
    else
      dbusmenu_menuitem_property_remove(item, DBUSMENU_MENUITEM_PROP_SHORTCUT);
  }
}

// The menu is kept after it closes so that it can be reused; a failure to pop up is ignored.
void StatusItem::pop_menu() { (void)popup_at_pointer(menu_, nullptr, AfterClose::keep); }

// GtkStatusIcon is the XEmbed tray icon; GTK marks it deprecated in favour of
// the D-Bus item above, which is why it is only the fallback.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

void StatusItem::show_fallback(bool show) {
  // Returns when the display is not X11, or when asked to hide an icon that was never made, so
  // hiding never creates one.
  if (!xembed_ || (!show && !fallback_)) return;
  if (!fallback_) {
    GtkStatusIcon* icon = gtk_status_icon_new();
    fallback_ = Ref<GObject>(G_OBJECT(icon));
    // Named apart from the panel, so that the two windows are never confused.
    gtk_status_icon_set_title(icon, (std::string(config::product_name) + " status icon").c_str());
    gtk_status_icon_set_tooltip_text(icon, std::string(config::product_name).c_str());
    g_signal_connect(icon, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer self) {
                       static_cast<StatusItem*>(self)->handlers_.clicked();
                     }),
                     this);
    g_signal_connect(icon, "popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer self) {
                       static_cast<StatusItem*>(self)->pop_menu();
                     }),
                     this);
    g_signal_connect(icon, "size-changed", G_CALLBACK(+[](GtkStatusIcon*, gint size, gpointer self) -> gboolean {
                       auto* item = static_cast<StatusItem*>(self);
                       // A size that is zero or negative falls back to 22; for example, 24 stays
                       // 24, and the icon is redrawn at that size.
                       item->fallback_size_ = size > 0 ? size : 22;
                       item->update_fallback_icon();
                       // TRUE tells GTK the resize was handled here.
                       return TRUE;
                     }),
                     this);
    update_fallback_icon();
  }
  // Visibility is set both for a newly made icon and for an existing one.
  gtk_status_icon_set_visible(GTK_STATUS_ICON(fallback_.get()), show);
}

void StatusItem::update_fallback_icon() {
  if (!fallback_) return;
  // The pixbuf is drawn at the size the tray last reported, with the current label in it.
  auto pixbuf = status_icon(fallback_size_, label_);
  gtk_status_icon_set_from_pixbuf(GTK_STATUS_ICON(fallback_.get()), pixbuf.get());
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace dp::gtk
