// How the panel window takes its place in the window system: its role among
// the desktop's windows, where it stands, which of its parts take the
// pointer, and how it gets the keyboard. One implementation per window
// system: x11.panel_surface.cpp (X11 and XWayland) and
// wayland.panel_surface.cpp (the Wayland layer shell). All on the UI thread.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "platform/platform.h"

namespace dp::gtk {

class PanelSurface {
 public:
  virtual ~PanelSurface() = default;

  // Gives the new window its role; called once, before it is realized.
  virtual void prepare(GtkWindow* window) = 0;
  // Puts the window on screen, in front of the user's windows, wherever the
  // user is now (every workspace).
  virtual void show() = 0;
  // Gives the shown window the keyboard.
  virtual void focus() = 0;
  virtual void hide() = 0;
  // Its size and its top-left corner in the desktop's coordinates, in points.
  virtual void set_size(int width, int height) = 0;
  virtual void set_position(int x, int y) = 0;
  // Its outer frame in physical pixels; empty where the window system does
  // not tell a program where its windows are.
  virtual std::optional<PixelRect> frame() const = 0;
  // Clicks outside the input area (points from the window's top-left) go to
  // the windows below while the window ignores the mouse, or always where the
  // window system shapes input without a pointer watcher's help.
  virtual void set_ignores_mouse(bool ignore) = 0;
  virtual void set_input_area(const cairo_rectangle_int_t& area) = 0;
};

}  // namespace dp::gtk
