/*
 * Draws the program's icons with cairo into square ARGB32 image surfaces and hands them out as
 * GdkPixbufs or as raw pixel bytes. The glyph is laid out on a 22-unit grid and scaled to the size
 * asked for. The status icon may add a red badge with text, and the application icon puts a
 * smaller glyph on a blue gradient tile. Surfaces, contexts and patterns are held by unique_ptr
 * deleters, so each is destroyed once its pixels are copied out.
 */
#include "platform/gtk/gtk.icon.h"

#include <cairo.h>
#include <gdk/gdk.h>

#include <algorithm>
#include <memory>
#include <string>

namespace dp::gtk {

namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct PatternDeleter {
  void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;
using Pattern = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

// Traces four quarter arcs clockwise from the top-right corner, starting a new sub-path so the
// outline does not join the current path; r should stay within half of w and h.
void rounded_rectangle(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -G_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, G_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, G_PI / 2, G_PI);
  cairo_arc(cr, x + r, y + r, r, G_PI, 3 * G_PI / 2);
  cairo_close_path(cr);
}

// The glyph on a 22-unit grid: a card, its pocket flap with a notch, two lines of text.
void glyph_path(cairo_t* cr) {
  rounded_rectangle(cr, 4, 3, 14, 16, 2.5);
  cairo_move_to(cr, 4, 8);
  cairo_line_to(cr, 9, 8);
  cairo_line_to(cr, 11, 10);
  cairo_line_to(cr, 13, 8);
  cairo_line_to(cr, 18, 8);
  cairo_move_to(cr, 7.5, 13);
  cairo_line_to(cr, 14.5, 13);
  cairo_move_to(cr, 7.5, 16);
  cairo_line_to(cr, 12, 16);
}

void draw_glyph(cairo_t* cr, int size) {
  cairo_save(cr);
  // Scaling by size/22 maps the grid onto pixels: at size 44 each unit is two pixels, so the
  // 1.8-unit light stroke is 3.6 pixels wide.
  cairo_scale(cr, size / 22.0, size / 22.0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  glyph_path(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.45);  // the rim that keeps it visible on light bars
  cairo_set_line_width(cr, 3.4);
  // Keeping the path lets the thinner light stroke go over the same lines, leaving (3.4 − 1.8) / 2
  // = 0.8 units of dark rim on each side.
  cairo_stroke_preserve(cr);
  cairo_set_source_rgb(cr, 0.96, 0.96, 0.96);
  cairo_set_line_width(cr, 1.8);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void draw_badge(cairo_t* cr, int size, std::string_view badge) {
  std::string text(badge);
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size * 0.5);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  double pad = size * 0.08;
  double height = size * 0.5;
  // The badge is half the icon high and at least as wide as high, growing with the text plus
  // padding but never past the icon's width: at size 22 it is 11 high and 11 to 22 wide.
  double width = std::min<double>(size, std::max(height, extents.width + 2 * pad));
  double x = size - width;
  double y = size - height;
  rounded_rectangle(cr, x, y, width, height, height / 2.5);
  cairo_set_source_rgb(cr, 0.85, 0.2, 0.15);
  cairo_fill(cr);
  // Wide counts are squeezed into the badge rather than cut off.
  double squeeze = std::min(1.0, (width - 2 * pad) / std::max(1.0, extents.width));
  cairo_save(cr);
  cairo_translate(cr, x + width / 2, y + height / 2);
  cairo_scale(cr, squeeze, 1);
  // Stepping back by the bearing plus half the extents puts the centre of the text's ink, not its
  // origin, at the badge's centre.
  cairo_move_to(cr, -(extents.x_bearing + extents.width / 2), -(extents.y_bearing + extents.height / 2));
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
}

Surface draw(int size, std::string_view badge) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
  Context cr(cairo_create(surface.get()));
  draw_glyph(cr.get(), size);
  if (!badge.empty()) draw_badge(cr.get(), size, badge);
  cairo_surface_flush(surface.get());
  return surface;
}

Ref<GdkPixbuf> to_pixbuf(cairo_surface_t* surface, int size) {
  return adopt(gdk_pixbuf_get_from_surface(surface, 0, 0, size, size));
}

}  // namespace

Ref<GdkPixbuf> status_icon(int size, std::string_view badge) {
  auto surface = draw(size, badge);
  return to_pixbuf(surface.get(), size);
}

std::vector<std::uint8_t> status_icon_argb(int size) {
  auto surface = draw(size, {});
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  int stride = cairo_image_surface_get_stride(surface.get());
  std::vector<std::uint8_t> out;
  out.reserve(std::size_t(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // cairo keeps premultiplied native-endian 32-bit pixels.
      std::uint32_t pixel = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
      std::uint8_t a = pixel >> 24;
      auto channel = [&](int shift) -> std::uint8_t {
        std::uint8_t c = (pixel >> shift) & 0xff;
        // Undoes premultiplication with rounding: a channel of 64 at alpha 128 gives (64·255 + 64)
        // / 128 = 128. A fully transparent pixel comes out all zero.
        return a == 0 ? 0 : std::uint8_t(std::min(255, (c * 255 + a / 2) / a));
      };
      // Pushing the bytes as A, R, G, B gives network byte order whatever the machine's
      // endianness.
      out.insert(out.end(), {a, channel(16), channel(8), channel(0)});
    }
  }
  return out;
}

Ref<GdkPixbuf> application_icon(int size) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
  Context cr(cairo_create(surface.get()));
  rounded_rectangle(cr.get(), 0, 0, size, size, size * 0.22);
  Pattern gradient(cairo_pattern_create_linear(0, 0, 0, size));
  cairo_pattern_add_color_stop_rgb(gradient.get(), 0, 0.36, 0.45, 0.98);
  cairo_pattern_add_color_stop_rgb(gradient.get(), 1, 0.22, 0.27, 0.78);
  cairo_set_source(cr.get(), gradient.get());
  cairo_fill(cr.get());
  cairo_save(cr.get());
  // The glyph fills the middle 80% of the tile, inset 10% on each side; int() truncates, so at
  // size 48 it is drawn 38 pixels wide.
  cairo_translate(cr.get(), size * 0.1, size * 0.1);
  draw_glyph(cr.get(), int(size * 0.8));
  cairo_restore(cr.get());
  cairo_surface_flush(surface.get());
  return to_pixbuf(surface.get(), size);
}

}  // namespace dp::gtk
