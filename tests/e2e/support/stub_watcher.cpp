// A stand-in for a desktop's tray: owns org.kde.StatusNotifierWatcher on the
// session bus, accepts item registrations and reports each one on standard
// output ("registered <service> <sender>"), after "ready" once the name is its own.
#include <gio/gio.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg name="service" type="s"/></signal>
  </interface>
</node>)xml";

// Holds each registered service string in the order it arrived, duplicates included;
// RegisteredStatusNotifierItems is built from this list.
struct Watcher {
  std::vector<std::string> items;
};

// Each method call dispatched here gets an empty reply; only RegisterStatusNotifierItem has an
// effect, so RegisterStatusNotifierHost is accepted and ignored.
void on_call(GDBusConnection* bus, const char* sender, const char* path, const char* interface, const char* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* watcher = static_cast<Watcher*>(data);
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    const char* service = nullptr;
    // "&s" borrows the string from parameters rather than copying it, so emplace_back makes the
    // copy the list keeps.
    g_variant_get(parameters, "(&s)", &service);
    watcher->items.emplace_back(service);
    std::printf("registered %s %s\n", service, sender);
    // Flushed at once so a test reading the pipe sees each line as it happens, not when the buffer
    // fills.
    std::fflush(stdout);
    // A null destination broadcasts the signal to every listener, from the same path and interface
    // the call came in on.
    g_dbus_connection_emit_signal(bus, nullptr, path, interface, "StatusNotifierItemRegistered",
                                  g_variant_new("(s)", service), nullptr);
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_property(GDBusConnection*, const char*, const char*, const char*, const char* name, GError**,
                      gpointer data) {
  auto* watcher = static_cast<Watcher*>(data);
  if (g_strcmp0(name, "RegisteredStatusNotifierItems") == 0) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    for (const auto& item : watcher->items) g_variant_builder_add(&builder, "s", item.c_str());
    return g_variant_builder_end(&builder);
  }
  if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  // Any other property name lands here, so ProtocolVersion reads 0.
  return g_variant_new_int32(0);
}

}  // namespace

int main() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "stub watcher: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // Static because the registration keeps a pointer to the vtable; set_property is null since
  // every property is read-only.
  static const GDBusInterfaceVTable vtable = {on_call, on_property, nullptr, {}};
  // Lives on main's stack; the main loop never returns, so the pointer given to the callbacks
  // stays valid.
  Watcher watcher;
  g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0], &vtable, &watcher, nullptr,
                                    nullptr);
  // "ready" is printed only once the name is owned; losing it, or never getting it, ends the
  // process with status 1.
  g_bus_own_name_on_connection(
      bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const char*, gpointer) {
        std::printf("ready\n");
        std::fflush(stdout);
      },
      [](GDBusConnection*, const char*, gpointer) {
        std::fprintf(stderr, "stub watcher: the name is taken\n");
        std::exit(1);
      },
      nullptr, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
}
