// The pointer over the panel where the window system tells a program about
// the pointer only over its own windows (Wayland). The panel takes pointer
// input only on the page's content (its input region), so the pointer's own
// motion and leave events there tell what the pointer watcher finds out by
// polling elsewhere: while the panel is not the key window, each point over
// the content, and one null once the pointer leaves it or the panel becomes key.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "base/json.h"

namespace dp::gtk {

class SurfaceHover {
 public:
  // view: the widget that fills the window and receives its pointer events.
  // report gets the native-hover payload: [x, y] in page coordinates, or null.
  SurfaceHover(GtkWindow* window, GtkWidget* view, std::function<void(const Json&)> report);
  ~SurfaceHover();
  SurfaceHover(const SurfaceHover&) = delete;
  SurfaceHover& operator=(const SurfaceHover&) = delete;

 private:
  using Position = std::optional<std::pair<std::int32_t, std::int32_t>>;
  void moved(GdkDevice* pointer);
  void tell(Position hover);

  GtkWindow* window_;
  GtkWidget* view_;
  std::function<void(const Json&)> report_;
  Position last_;
};

}  // namespace dp::gtk
