// The desktop's text scaling: GNOME's "Large Text" (the interface setting
// text-scaling-factor) where that setting exists, else GTK's font
// resolution (gtk-xft-dpi, which other desktops set through XSETTINGS).
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>

#include "platform/gtk/gtk.object.h"

namespace dp::gtk {

class TextScale {
 public:
  // Calls `changed` with the new factor whenever it changes; on the UI thread.
  explicit TextScale(std::function<void(double)> changed);
  ~TextScale();
  TextScale(const TextScale&) = delete;
  TextScale& operator=(const TextScale&) = delete;

  // 1 when the desktop asks for no scaling.
  double factor() const;

 private:
  void notify();

  std::function<void(double)> changed_;
  Ref<GSettings> interface_;  // null where GNOME's interface settings do not exist
  gulong handler_ = 0;
  double last_ = 1;
};

}  // namespace dp::gtk
