// The panel as a Wayland layer-shell surface (wlroots compositors such as
// sway, KDE Plasma, Hyprland): on the overlay layer of the output the
// compositor picks (the one the user is on), anchored to its top and right
// edges with the panel's margins, and to the bottom when it is as tall as
// the screen, so the compositor keeps it clear of bars that reserve space.
// It is on every workspace by nature; its input region is always the page's
// content, so clicks elsewhere go to the windows below without anyone
// watching the pointer.
#pragma once

#include <gtk-layer-shell.h>

#include <functional>

#include "platform/gtk/gtk.panel_surface.h"

namespace dp::gtk {

class LayerShellPanelSurface final : public PanelSurface {
 public:
  ~LayerShellPanelSurface() override;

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
  void apply_geometry();
  void apply_input_area();
  void ask_for_keyboard();
  void settle_keyboard();
  void set_keyboard_mode(GtkLayerShellKeyboardMode mode);
  // Runs `then` once the surface's pending state has reached the compositor.
  void after_next_commit(std::function<void()> then);

  GtkWindow* window_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int x_ = 0;
  int y_ = 0;
  bool positioned_ = false;
  std::optional<cairo_rectangle_int_t> input_area_;  // none: the whole window
  // What the surface asks for between focus requests: on demand (the user
  // clicks it to type) where the compositor knows that mode, else the one
  // older compositors have, which gives the surface the keyboard when it
  // maps and leaves it to clicks afterwards in KWin.
  GtkLayerShellKeyboardMode resting_mode_ = GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE;
  // Asking for the keyboard: exclusive until the compositor gives it.
  bool asking_ = false;
  guint give_up_timer_ = 0;
  GdkFrameClock* waiting_clock_ = nullptr;
  gulong after_paint_handler_ = 0;
  std::function<void()> after_commit_;
};

}  // namespace dp::gtk
