#include "platform/gtk/gtk.text_scale.h"

#include <utility>

namespace dp::gtk {

namespace {

constexpr const char* gnome_interface = "org.gnome.desktop.interface";
constexpr const char* scaling_key = "text-scaling-factor";
// gtk-xft-dpi is 1024 × dots per inch; 96 is unscaled text.
constexpr double unscaled_xft_dpi = 96.0 * 1024;

// GNOME's interface settings, when their schema is installed with the key.
Ref<GSettings> gnome_settings() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return nullptr;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, gnome_interface, TRUE);
  if (!schema) return nullptr;
  const bool has_key = g_settings_schema_has_key(schema, scaling_key);
  g_settings_schema_unref(schema);
  return has_key ? adopt(g_settings_new(gnome_interface)) : nullptr;
}

// GTK's font resolution as a scale: 1 where no settings daemon sets one.
double font_resolution() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return 1;
  gint dpi = -1;
  g_object_get(settings, "gtk-xft-dpi", &dpi, nullptr);
  return dpi > 0 ? dpi / unscaled_xft_dpi : 1;
}

}  // namespace

TextScale::TextScale(std::function<void()> changed) : changed_(std::move(changed)), interface_(gnome_settings()) {
  const auto on_change = G_CALLBACK(+[](TextScale* self) { self->changed_(); });
  if (interface_)
    interface_handler_ = g_signal_connect_swapped(interface_.get(), "changed::text-scaling-factor", on_change, this);
  if (GtkSettings* settings = gtk_settings_get_default())
    resolution_handler_ = g_signal_connect_swapped(settings, "notify::gtk-xft-dpi", on_change, this);
}

TextScale::~TextScale() {
  if (interface_handler_) g_signal_handler_disconnect(interface_.get(), interface_handler_);
  if (GtkSettings* settings = gtk_settings_get_default(); settings && resolution_handler_)
    g_signal_handler_disconnect(settings, resolution_handler_);
}

double TextScale::factor() const {
  const double resolution = font_resolution();
  if (resolution != 1 || !interface_) return resolution;
  // The unscaled resolution beside GNOME's setting: no settings daemon
  // publishes the setting as a resolution here.
  const double factor = g_settings_get_double(interface_.get(), scaling_key);
  return factor > 0 ? factor : 1;
}

double TextScale::webkit_scale() const { return font_resolution(); }

}  // namespace dp::gtk
