// The desktop's text scaling. GTK's font resolution (gtk-xft-dpi) says it
// wherever the desktop sets one: through XSETTINGS on X11, where GNOME's
// settings daemon derives it from "Large Text" (text-scaling-factor) and
// other desktops from their own font settings, and on Wayland, where GTK
// derives it from GNOME's interface settings. Where it is the unscaled 96
// dots per inch (as on an X server without a settings daemon) GNOME's
// text-scaling-factor says it, where that setting exists.
//
// WebKit shows a page at the font resolution's scale by itself, on top of
// the web view's zoom level (webkit_scale()).
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>

#include "platform/gtk/gtk.object.h"

namespace dp::gtk {

class TextScale {
 public:
  // Calls `changed` whenever either setting changes; on the UI thread.
  explicit TextScale(std::function<void()> changed);
  ~TextScale();
  TextScale(const TextScale&) = delete;
  TextScale& operator=(const TextScale&) = delete;

  // How much larger than usual the user wants text; 1 for no scaling.
  double factor() const;
  // The scale WebKit gives a page before any zoom level: the font
  // resolution over 96 dots per inch.
  double webkit_scale() const;

 private:
  std::function<void()> changed_;
  Ref<GSettings> interface_;  // null where GNOME's interface settings do not exist
  gulong interface_handler_ = 0;
  gulong resolution_handler_ = 0;
};

}  // namespace dp::gtk
