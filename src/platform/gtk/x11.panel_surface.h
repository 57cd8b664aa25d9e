// The panel as an X11 window (also under XWayland): a floating utility
// window on every workspace, kept above the others and out of task bars,
// placed by the program itself, its input shaped only while the pointer
// watcher finds the pointer off the page's content.
#pragma once

#include "platform/gtk/gtk.panel_surface.h"

namespace dp::gtk {

class X11PanelSurface final : public PanelSurface {
 public:
  void prepare(GtkWindow* window) override;
  void show() override;
  void focus() override;
  void hide() override;
  void set_size(int width, int height) override;
  void set_position(int x, int y) override;
  std::optional<PixelRect> frame() const override;
  void set_ignores_mouse(bool ignore) override;
  void set_input_area(const cairo_rectangle_int_t& area) override;

 private:
  void focus_now();
  void apply_input_shape();

  GtkWindow* window_ = nullptr;
  bool focus_when_mapped_ = false;
  bool ignores_mouse_ = false;
  cairo_rectangle_int_t input_area_{0, 0, 0, 0};
};

}  // namespace dp::gtk
