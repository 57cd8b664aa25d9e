// Whether the session's Wayland compositor offers the layer shell
// (zwlr_layer_shell_v1): wlroots compositors such as sway, KDE Plasma's KWin
// and Hyprland do, GNOME's mutter does not.
#pragma once

namespace dp::gtk {

// Asks the compositor WAYLAND_DISPLAY names, on a connection of its own that
// is closed again; false when there is none or it cannot be reached.
bool compositor_offers_layer_shell();

}  // namespace dp::gtk
