// The window system the program talks to, fixed before GTK opens its display.
#pragma once

namespace dp::gtk {

enum class DisplayBackend {
  x11,      // X11, and XWayland on Wayland desktops without the layer shell (GNOME)
  wayland,  // the compositor's own protocol, the panel a layer-shell surface
};

// DRIFTPOCKET_BACKEND=x11 or wayland decides when set. Otherwise Wayland where
// the session's compositor offers the layer shell, which a Wayland panel needs
// to stand at the screen's edge; X11 everywhere else.
DisplayBackend choose_display_backend();

}  // namespace dp::gtk
