/*
 * Opens a Wayland connection of its own and watches the registry for a zwlr_layer_shell_v1 global,
 * using a listener that sets a flag. One round trip then collects the answer. The registry is
 * declared after the display, so it is destroyed first, and the display is disconnected on every
 * return path.
 */
#include "platform/gtk/wayland.layer_shell_probe.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace dp::gtk {

namespace {

struct DisplayCloser {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
struct RegistryDestroyer {
  void operator()(wl_registry* registry) const { wl_registry_destroy(registry); }
};

void on_global(void* found, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
  if (std::string_view(interface) == "zwlr_layer_shell_v1") *static_cast<bool*>(found) = true;
}

void on_global_remove(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener listener{on_global, on_global_remove};

}  // namespace

bool compositor_offers_layer_shell() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // wl_display_connect(nullptr) reads this same variable, so an unset or empty name stops here
  // without connecting.
  if (!name || !*name) return false;
  std::unique_ptr<wl_display, DisplayCloser> display(wl_display_connect(nullptr));
  if (!display) return false;
  std::unique_ptr<wl_registry, RegistryDestroyer> registry(wl_display_get_registry(display.get()));
  bool found = false;
  wl_registry_add_listener(registry.get(), &listener, &found);
  // One round trip brings every global the compositor announces.
  if (wl_display_roundtrip(display.get()) < 0) return false;
  return found;
}

}  // namespace dp::gtk
