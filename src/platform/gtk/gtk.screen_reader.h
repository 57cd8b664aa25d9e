// Whether a screen reader runs: the accessibility bus's status
// (org.a11y.Status ScreenReaderEnabled on the session bus), which the
// desktop sets when the user turns the screen reader on.
#pragma once

#include <gio/gio.h>

#include <functional>

#include "platform/gtk/gtk.object.h"

namespace dp::gtk {

class ScreenReaderWatch {
 public:
  // Calls `changed` with the new state whenever it changes; on the UI thread,
  // whose main context receives the bus's signals.
  explicit ScreenReaderWatch(std::function<void(bool)> changed);
  ~ScreenReaderWatch();
  ScreenReaderWatch(const ScreenReaderWatch&) = delete;
  ScreenReaderWatch& operator=(const ScreenReaderWatch&) = delete;

  // False also where there is no accessibility bus to ask.
  bool running() const;

 private:
  std::function<void(bool)> changed_;
  Ref<GDBusProxy> status_;  // null without a session bus
  gulong handler_ = 0;
  bool last_ = false;
};

}  // namespace dp::gtk
