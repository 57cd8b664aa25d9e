#include "platform/gtk/gtk.screen_reader.h"

#include <utility>

namespace dp::gtk {

ScreenReaderWatch::ScreenReaderWatch(std::function<void(bool)> changed) : changed_(std::move(changed)) {
  // Not started for the question: the toolkit's accessibility bridge starts
  // the bus where anything uses it, and the proxy follows it when it comes.
  status_ = adopt(g_dbus_proxy_new_for_bus_sync(G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START, nullptr,
                                                "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Status", nullptr, nullptr));
  if (!status_) return;
  last_ = running();
  handler_ = g_signal_connect_swapped(status_.get(), "g-properties-changed", G_CALLBACK(+[](ScreenReaderWatch* self) {
    const bool now = self->running();
    if (now == self->last_) return;
    self->last_ = now;
    self->changed_(now);
  }), this);
}

ScreenReaderWatch::~ScreenReaderWatch() {
  if (handler_) g_signal_handler_disconnect(status_.get(), handler_);
}

bool ScreenReaderWatch::running() const {
  if (!status_) return false;
  GVariant* value = g_dbus_proxy_get_cached_property(status_.get(), "ScreenReaderEnabled");
  if (!value) return false;
  const bool enabled = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  return enabled;
}

}  // namespace dp::gtk
