/*
 * Binds one global shortcut through the desktop portal's GlobalShortcuts interface on Wayland
 * sessions and turns its Activated and Deactivated signals into key presses and releases. connect
 * checks for a Wayland session and a portal that answers, registers the application, then builds
 * the object, which listens to every GlobalShortcuts signal on the bus. add parses the
 * accelerator, closes any earlier session, then makes two blocking portal calls in order,
 * CreateSession then BindShortcuts, each through request. session_ holds the session handle from
 * add until remove_all, and signals count only while it is set and they name it.
 */
#include "platform/gtk/portal.shortcuts.h"

#include <cstdlib>
#include <optional>
#include <utility>
#include <string_view>

#include "app_config.h"
#include "lib/accelerator.h"

namespace dp::gtk {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
// The single shortcut id bound here; on_signal ignores signals for any other id, and
// lists_shortcut looks for this one in the bind answer.
constexpr const char* kShortcutId = "toggle";
// The portal may ask the user to confirm the shortcut before it answers.
constexpr guint kAnswerWithinSeconds = 120;

struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// A Wayland display named in an empty WAYLAND_DISPLAY does not count; either the session type or a
// non-empty display name is enough.
bool wayland_session() {
  const char* type = std::getenv("XDG_SESSION_TYPE");
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return (type && std::string_view(type) == "wayland") || (display && *display);
}

Failure refused(std::string_view detail) { return fail("Unable to register hotkey: " + std::string(detail)); }

// Whether a BindShortcuts answer lists the shortcut among those bound.
bool lists_shortcut(GVariant* results, std::string_view id) {
  // The lookup yields null when the answer has no "shortcuts" entry or it has another type, which
  // reads as nothing bound.
  Variant bound(results ? g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})")) : nullptr);
  if (!bound) return false;
  GVariantIter shortcuts;
  g_variant_iter_init(&shortcuts, bound.get());
  const char* listed = nullptr;
  while (g_variant_iter_next(&shortcuts, "(&s@a{sv})", &listed, nullptr))
    if (id == listed) return true;
  return false;
}

// Sets the main context that the signals subscribed meanwhile are delivered
// to, for as long as it lives.
class ThreadDefaultContext {
 public:
  // While this object lives, signal subscriptions made on this thread are delivered to the new
  // context, which only request iterates, not to the UI thread's loop; the destructor pops it
  // before dropping it.
  ThreadDefaultContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~ThreadDefaultContext() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  ThreadDefaultContext(const ThreadDefaultContext&) = delete;
  ThreadDefaultContext& operator=(const ThreadDefaultContext&) = delete;
  GMainContext* get() const { return context_; }

 private:
  GMainContext* context_;
};

}  // namespace

// Null means no portal shortcuts: not Wayland, no session bus, or no answer for the version within
// 5000 ms. A failed Register is ignored.
std::unique_ptr<PortalShortcuts> PortalShortcuts::connect(std::function<void(KeyState)> on_key) {
  if (!wayland_session()) return nullptr;
  GError* error = nullptr;
  Ref<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) {
    g_error_free(error);
    return nullptr;
  }
  // Offered when the portal answers for the interface's version.
  Variant version(g_dbus_connection_call_sync(bus.get(), kPortal, kPortalPath, "org.freedesktop.DBus.Properties",
                                              "Get", g_variant_new("(ss)", kShortcuts, "version"),
                                              G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error));
  if (!version) {
    g_error_free(error);
    return nullptr;
  }
  // A program outside a sandbox tells the portal which application it is
  // before its first request; older portals have no registry, which is fine.
  Variant registered(g_dbus_connection_call_sync(
      bus.get(), kPortal, kPortalPath, "org.freedesktop.host.portal.Registry", "Register",
      g_variant_new("(sa{sv})", std::string(config::bundle_id).c_str(), nullptr), nullptr, G_DBUS_CALL_FLAGS_NONE,
      5000, nullptr, &error));
  if (!registered) g_error_free(error);
  return std::unique_ptr<PortalShortcuts>(new PortalShortcuts(std::move(bus), std::move(on_key)));
}

// Null member and argument filters deliver every GlobalShortcuts signal from the portal path;
// on_signal does the filtering.
PortalShortcuts::PortalShortcuts(Ref<GDBusConnection> bus, std::function<void(KeyState)> on_key)
    : bus_(std::move(bus)), on_key_(std::move(on_key)) {
  // Subscribed in the UI thread's own context: that is where presses arrive.
  subscription_ = g_dbus_connection_signal_subscribe(
      bus_.get(), kPortal, kShortcuts, nullptr, kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char*, const char*, const char* name, GVariant* parameters,
          gpointer self) { static_cast<PortalShortcuts*>(self)->on_signal(name, parameters); },
      this, nullptr);
}

PortalShortcuts::~PortalShortcuts() {
  // The session is closed before the subscription goes, while bus_ is still held.
  remove_all();
  g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void PortalShortcuts::on_signal(const char* name, GVariant* parameters) {
  const char* session = nullptr;
  const char* shortcut = nullptr;
  // The type is checked first because g_variant_get on a mismatched format would not fail cleanly;
  // "&" borrows the strings for this call only.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
  g_variant_get(parameters, "(&o&sta{sv})", &session, &shortcut, nullptr, nullptr);
  if (session_.empty() || session_ != session || std::string_view(shortcut) != kShortcutId) return;
  if (std::string_view(name) == "Activated") on_key_(KeyState::pressed);
  if (std::string_view(name) == "Deactivated") on_key_(KeyState::released);
}

Result<PortalShortcuts::Answer> PortalShortcuts::request(
    const char* method, const std::function<GVariant*(const std::string& token)>& arguments) {
  // Each request gets a unique handle token: the first call gives "driftpocket1", the next
  // "driftpocket2".
  std::string token = "driftpocket" + std::to_string(++next_token_);
  // The Request object's path is known before the call, so its Response
  // cannot slip by between the call's answer and the subscription.
  std::string sender = g_dbus_connection_get_unique_name(bus_.get()) + 1;
  for (char& c : sender)
    if (c == '.') c = '_';
  std::string path = std::string(kPortalPath) + "/request/" + sender + "/" + token;

  // Declared before the subscription so that the Response is delivered to this context, which the
  // loop below runs, and so the wait does not run the UI thread's other sources.
  ThreadDefaultContext waiting;
  std::optional<Answer> answer;
  guint subscription = g_dbus_connection_signal_subscribe(
      bus_.get(), kPortal, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters, gpointer out) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
        Answer received;
        GVariant* results = nullptr;
        // The results dictionary is taken as a new reference and handed to a shared pointer that
        // unrefs it.
        g_variant_get(parameters, "(u@a{sv})", &received.response, &results);
        received.results.reset(results, g_variant_unref);
        *static_cast<std::optional<Answer>*>(out) = std::move(received);
      },
      &answer, nullptr);
  GError* error = nullptr;
  Variant handle(g_dbus_connection_call_sync(bus_.get(), kPortal, kPortalPath, kShortcuts, method, arguments(token),
                                             G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error));
  if (!handle) {
    // The Response subscription is dropped on a failed call, and the portal's error text becomes
    // the refusal.
    g_dbus_connection_signal_unsubscribe(bus_.get(), subscription);
    Failure failure = refused(error->message);
    g_error_free(error);
    return failure;
  }
  bool timed_out = false;
  // The timer shares the private context with the Response, so the loop wakes for whichever comes
  // first, at most 120 seconds later.
  GSource* timer = g_timeout_source_new_seconds(kAnswerWithinSeconds);
  g_source_set_callback(
      timer, +[](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timed_out, nullptr);
  g_source_attach(timer, waiting.get());
  while (!answer && !timed_out) g_main_context_iteration(waiting.get(), TRUE);
  // The timer is removed before the context is popped, and an answer missing after the timeout
  // becomes a refusal.
  g_source_destroy(timer);
  g_source_unref(timer);
  g_dbus_connection_signal_unsubscribe(bus_.get(), subscription);
  if (!answer) return refused("the desktop portal did not answer");
  return std::move(*answer);
}

Result<void> PortalShortcuts::add(std::string_view accelerator) {
  auto parsed = parse_accelerator(accelerator);
  if (!parsed) return parsed.failure();
  // Any earlier session is closed first, so at most one session is open at a time.
  remove_all();

  auto created = request("CreateSession", [](const std::string& token) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(token.c_str()));
    return g_variant_new("(a{sv})", &options);
  });
  if (!created) return created.failure();
  // A nonzero response means the portal refused or the user cancelled the session.
  if (created->response != 0) return refused("the desktop portal refused a shortcut session");
  // A string in the portal's documentation, an object path in some portals.
  Variant handle(g_variant_lookup_value(created->results.get(), "session_handle", nullptr));
  if (!handle || !(g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_STRING) ||
                   g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_OBJECT_PATH)))
    return refused("the desktop portal gave no shortcut session");
  // Set before BindShortcuts so that presses arriving once the binding succeeds already match in
  // on_signal.
  session_ = g_variant_get_string(handle.get(), nullptr);

  std::string trigger = portal_trigger(*parsed);
  std::string description = "Show or hide " + std::string(config::product_name);
  auto bound = request("BindShortcuts", [&](const std::string& token) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string(description.c_str()));
    g_variant_builder_add(&properties, "{sv}", "preferred_trigger", g_variant_new_string(trigger.c_str()));
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    g_variant_builder_add(&shortcuts, "(sa{sv})", kShortcutId, &properties);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    return g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options);
  });
  // A failed bind closes the new session, so no session without a shortcut stays open; response 1
  // reads as cancelled by the user.
  if (!bound || bound->response != 0) {
    remove_all();
    if (!bound) return bound.failure();
    return refused(bound->response == 1 ? "binding " + parsed->code + " was cancelled"
                                        : "the desktop portal refused " + parsed->code);
  }
  // KDE Plasma 5.27's portal grants the request at once and binds nothing:
  // no keys, and no entry in its own shortcut settings to give it some.
  if (!lists_shortcut(bound->results.get(), kShortcutId)) {
    // The portal said yes but listed nothing, so the session is closed and the user is pointed to
    // the desktop's settings.
    remove_all();
    return refused(kBoundInDesktopSettings);
  }
  return {};
}

void PortalShortcuts::remove_all() {
  if (session_.empty()) return;
  // session_ is emptied before Close is sent, so on_signal drops any signal from then on; Close
  // runs asynchronously and its reply is not awaited.
  std::string session = std::exchange(session_, {});
  g_dbus_connection_call(bus_.get(), kPortal, session.c_str(), "org.freedesktop.portal.Session", "Close", nullptr,
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

}  // namespace dp::gtk
