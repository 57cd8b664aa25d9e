// A stand-in for the desktop portal's global shortcuts: owns
// org.freedesktop.portal.Desktop on the session bus and speaks the documented
// GlobalShortcuts interface (requests answered by a Response signal, sessions
// closed through their own object, Activated and Deactivated signals) and the
// host application registry. Every call is reported on standard output, after
// "ready" once the name is its own.
//
// The test steers it through app.driftpocket.StubPortal on the same object:
// Press() sends Activated then Deactivated for the bound shortcut;
// AnswerBinds(u) sets the response code of later binds (0 granted, 1 cancelled);
// BindNothing(b): later binds are granted with no shortcut bound, as KDE
// Plasma 5.27's portal answers (else the answer lists each one, its trigger
// the preferred one).
// With --no-registry the registry interface is left out.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kPath = "/org/freedesktop/portal/desktop";

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg name="options" type="a{sv}" direction="in"/><arg name="handle" type="o" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg name="session_handle" type="o" direction="in"/><arg name="shortcuts" type="a(sa{sv})" direction="in"/>
      <arg name="parent_window" type="s" direction="in"/><arg name="options" type="a{sv}" direction="in"/>
      <arg name="request_handle" type="o" direction="out"/>
    </method>
    <signal name="Activated">
      <arg name="session_handle" type="o"/><arg name="shortcut_id" type="s"/><arg name="timestamp" type="t"/>
      <arg name="options" type="a{sv}"/>
    </signal>
    <signal name="Deactivated">
      <arg name="session_handle" type="o"/><arg name="shortcut_id" type="s"/><arg name="timestamp" type="t"/>
      <arg name="options" type="a{sv}"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.host.portal.Registry">
    <method name="Register"><arg name="app_id" type="s" direction="in"/><arg name="options" type="a{sv}" direction="in"/></method>
  </interface>
  <interface name="app.driftpocket.StubPortal">
    <method name="Press"/>
    <method name="AnswerBinds"><arg name="response" type="u" direction="in"/></method>
    <method name="BindNothing"><arg name="nothing" type="b" direction="in"/></method>
  </interface>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
  </interface>
</node>)xml";

struct Portal {
  GDBusConnection* bus = nullptr;
  GDBusNodeInfo* node = nullptr;
  guint32 bind_response = 0;
  gboolean bind_nothing = FALSE;
  std::string session;      // the last session a shortcut was bound in
  std::string shortcut_id;  // and that shortcut's id
  guint session_object = 0;
};

void report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// "/org/freedesktop/portal/desktop/<kind>/<sender without ':', '.' as '_'>/<token>"
std::string object_path(const char* kind, const char* sender, GVariant* options, const char* token_key) {
  std::string name = sender + 1;
  for (char& c : name)
    if (c == '.') c = '_';
  const char* token = "t";
  g_variant_lookup(options, token_key, "&s", &token);
  return std::string(kPath) + "/" + kind + "/" + name + "/" + token;
}

struct Response {
  Portal* portal;
  std::string sender;
  std::string path;
  guint32 code;
  GVariant* results;
};

// After the method's answer, as a real portal does once the user has decided.
void respond_later(Portal* portal, const char* sender, const std::string& path, guint32 code, GVariant* results) {
  auto* response = new Response{portal, sender, path, code, g_variant_ref_sink(results)};
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* r = static_cast<Response*>(data);
        g_dbus_connection_emit_signal(r->portal->bus, r->sender.c_str(), r->path.c_str(),
                                      "org.freedesktop.portal.Request", "Response",
                                      g_variant_new("(u@a{sv})", r->code, r->results), nullptr);
        g_variant_unref(r->results);
        delete r;
        return G_SOURCE_REMOVE;
      },
      response);
}

void emit_key(Portal* portal, const char* signal) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_dbus_connection_emit_signal(portal->bus, nullptr, kPath, "org.freedesktop.portal.GlobalShortcuts", signal,
                                g_variant_new("(osta{sv})", portal->session.c_str(), portal->shortcut_id.c_str(),
                                              static_cast<guint64>(g_get_monotonic_time() / 1000), &options),
                                nullptr);
}

void on_session_call(GDBusConnection*, const char*, const char* path, const char*, const char* method, GVariant*,
                     GDBusMethodInvocation* invocation, gpointer data) {
  auto* portal = static_cast<Portal*>(data);
  if (std::strcmp(method, "Close") == 0) {
    report(std::string("Close ") + path);
    g_dbus_connection_unregister_object(portal->bus, portal->session_object);
    portal->session_object = 0;
    if (portal->session == path) portal->session.clear();
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

void on_call(GDBusConnection* bus, const char* sender, const char*, const char*, const char* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* portal = static_cast<Portal*>(data);
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  if (std::strcmp(method, "Register") == 0) {
    const char* app_id = nullptr;
    g_variant_get(parameters, "(&sa{sv})", &app_id, nullptr);
    report(std::string("Register ") + app_id);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (std::strcmp(method, "CreateSession") == 0) {
    GVariant* options = g_variant_get_child_value(parameters, 0);
    std::string request = object_path("request", sender, options, "handle_token");
    std::string session = object_path("session", sender, options, "session_handle_token");
    g_variant_unref(options);
    static const GDBusInterfaceVTable vtable = {on_session_call, nullptr, nullptr, {}};
    if (portal->session_object) g_dbus_connection_unregister_object(bus, portal->session_object);
    portal->session_object = g_dbus_connection_register_object(
        bus, session.c_str(), g_dbus_node_info_lookup_interface(portal->node, "org.freedesktop.portal.Session"),
        &vtable, portal, nullptr, nullptr);
    report("CreateSession " + session);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
    g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(session.c_str()));
    respond_later(portal, sender, request, 0, g_variant_builder_end(&results));
  } else if (std::strcmp(method, "BindShortcuts") == 0) {
    const char* session = nullptr;
    GVariantIter* shortcuts = nullptr;
    GVariant* options = nullptr;
    g_variant_get(parameters, "(&oa(sa{sv})&s@a{sv})", &session, &shortcuts, nullptr, &options);
    std::string request = object_path("request", sender, options, "handle_token");
    g_variant_unref(options);
    const char* id = nullptr;
    GVariant* properties = nullptr;
    std::string line = std::string("BindShortcuts ") + session;
    GVariantBuilder bound;
    g_variant_builder_init(&bound, G_VARIANT_TYPE("a(sa{sv})"));
    while (g_variant_iter_next(shortcuts, "(&s@a{sv})", &id, &properties)) {
      const char* trigger = "";
      const char* description = "";
      g_variant_lookup(properties, "preferred_trigger", "&s", &trigger);
      g_variant_lookup(properties, "description", "&s", &description);
      line += std::string(" ") + id + " " + trigger + " " + description;
      if (portal->bind_response == 0 && !portal->bind_nothing) {
        portal->session = session;
        portal->shortcut_id = id;
        GVariantBuilder shown;
        g_variant_builder_init(&shown, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&shown, "{sv}", "description", g_variant_new_string(description));
        g_variant_builder_add(&shown, "{sv}", "trigger_description", g_variant_new_string(trigger));
        g_variant_builder_add(&bound, "(sa{sv})", id, &shown);
      }
      g_variant_unref(properties);
    }
    g_variant_iter_free(shortcuts);
    g_variant_builder_add(&results, "{sv}", "shortcuts", g_variant_builder_end(&bound));
    report(line);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
    respond_later(portal, sender, request, portal->bind_response, g_variant_builder_end(&results));
  } else if (std::strcmp(method, "Press") == 0) {
    report("Press " + portal->session);
    emit_key(portal, "Activated");
    emit_key(portal, "Deactivated");
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (std::strcmp(method, "AnswerBinds") == 0) {
    g_variant_get(parameters, "(u)", &portal->bind_response);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (std::strcmp(method, "BindNothing") == 0) {
    g_variant_get(parameters, "(b)", &portal->bind_nothing);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
  }
  g_variant_builder_clear(&results);
}

GVariant* on_property(GDBusConnection*, const char*, const char*, const char*, const char*, GError**, gpointer) {
  return g_variant_new_uint32(1);
}

}  // namespace

int main(int argc, char** argv) {
  bool registry = !(argc > 1 && std::strcmp(argv[1], "--no-registry") == 0);
  GError* error = nullptr;
  Portal portal;
  portal.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!portal.bus) {
    std::fprintf(stderr, "stub portal: %s\n", error->message);
    return 1;
  }
  portal.node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable = {on_call, on_property, nullptr, {}};
  for (const char* name : {"org.freedesktop.portal.GlobalShortcuts", "app.driftpocket.StubPortal",
                           "org.freedesktop.host.portal.Registry"}) {
    if (!registry && std::strcmp(name, "org.freedesktop.host.portal.Registry") == 0) continue;
    g_dbus_connection_register_object(portal.bus, kPath, g_dbus_node_info_lookup_interface(portal.node, name),
                                      &vtable, &portal, nullptr, nullptr);
  }
  g_bus_own_name_on_connection(
      portal.bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const char*, gpointer) { report("ready"); },
      [](GDBusConnection*, const char*, gpointer) {
        std::fprintf(stderr, "stub portal: the name is taken\n");
        std::exit(1);
      },
      nullptr, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
}
