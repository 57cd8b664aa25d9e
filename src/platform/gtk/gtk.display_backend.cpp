/*
 * Picks the window system from DRIFTPOCKET_BACKEND when it names x11 or wayland exactly. Any other
 * non-empty value is reported on stderr and, like an unset or empty one, leaves the choice to the
 * layer-shell probe.
 */
#include "platform/gtk/gtk.display_backend.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app_config.h"
#include "platform/gtk/wayland.layer_shell_probe.h"

namespace dp::gtk {

DisplayBackend choose_display_backend() {
  if (const char* wanted = std::getenv("DRIFTPOCKET_BACKEND"); wanted && *wanted) {
    if (std::string_view(wanted) == "x11") return DisplayBackend::x11;
    if (std::string_view(wanted) == "wayland") return DisplayBackend::wayland;
    std::fprintf(stderr, "%s: DRIFTPOCKET_BACKEND is \"%s\", not x11 or wayland; choosing by the session\n",
                 std::string(config::product_name).c_str(), wanted);
  }
  return compositor_offers_layer_shell() ? DisplayBackend::wayland : DisplayBackend::x11;
}

}  // namespace dp::gtk
