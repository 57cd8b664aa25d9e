#include "platform/gtk/gtk.key_order.h"

namespace dp::gtk {

namespace {

// A press waits for the frame after the pointer's last move, which on a busy
// machine with software rendering took over a second; keys held for a press
// the page never sees still come within a few seconds.
constexpr guint hold_limit_ms = 3000;

// Runs before the page's own scripts, in capture, for every press: even one
// whose default a later listener prevents.
constexpr const char* press_script =
    "addEventListener('pointerdown', () => window.webkit.messageHandlers.driftpocketPressSeen.postMessage(null), "
    "true);";

}  // namespace

KeyOrder::KeyOrder(WebKitWebView* view, WebKitUserContentManager* content) : view_(view), content_(content) {
  WebKitUserScript* script = webkit_user_script_new(press_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler(content_, "driftpocketPressSeen");
  g_signal_connect_swapped(content_, "script-message-received::driftpocketPressSeen",
                           G_CALLBACK(+[](KeyOrder* self) { self->press_seen(); }), this);
  // Handlers connected here run before the view's own, which pass the event on.
  g_signal_connect_swapped(view_, "button-press-event", G_CALLBACK(+[](KeyOrder* self) -> gboolean {
                             self->pressed();
                             return FALSE;
                           }),
                           this);
  auto on_key = +[](GtkWidget*, GdkEventKey* event, KeyOrder* self) -> gboolean { return self->hold(event); };
  g_signal_connect(view_, "key-press-event", G_CALLBACK(on_key), this);
  g_signal_connect(view_, "key-release-event", G_CALLBACK(on_key), this);
}

KeyOrder::~KeyOrder() {
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(content_, this);
  if (release_timer_) g_source_remove(release_timer_);
}

void KeyOrder::pressed() {
  ++presses_unseen_;
  if (release_timer_) g_source_remove(release_timer_);
  release_timer_ = g_timeout_add(hold_limit_ms, +[](gpointer self) -> gboolean {
    auto* order = static_cast<KeyOrder*>(self);
    order->release_timer_ = 0;
    order->release();
    return G_SOURCE_REMOVE;
  }, this);
}

void KeyOrder::press_seen() {
  if (presses_unseen_ > 0 && --presses_unseen_ == 0) release();
}

bool KeyOrder::hold(GdkEventKey* event) {
  if (presses_unseen_ == 0) return false;
  held_.emplace_back(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
  return true;
}

void KeyOrder::release() {
  presses_unseen_ = 0;
  if (release_timer_) {
    g_source_remove(release_timer_);
    release_timer_ = 0;
  }
  // The view takes each key as if it came now, the handler above letting it by.
  auto held = std::move(held_);
  held_.clear();
  for (const auto& event : held) gtk_widget_event(GTK_WIDGET(view_), event.get());
}

}  // namespace dp::gtk
