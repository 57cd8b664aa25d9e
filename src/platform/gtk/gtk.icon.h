// The program's artwork, drawn in code: a card with a pocket flap, one colour
// with a thin dark rim so it reads on light and dark bars alike.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gtk/gtk.object.h"

namespace dp::gtk {

// The status icon at size × size pixels, with the badge text (the open-task
// count) drawn in its lower right corner when not empty.
Ref<GdkPixbuf> status_icon(int size, std::string_view badge = {});

// The same image as StatusNotifierItem pixmap data: ARGB32 pixels in network
// byte order, not premultiplied, row after row.
std::vector<std::uint8_t> status_icon_argb(int size);

// The application icon shown in the about dialog.
Ref<GdkPixbuf> application_icon(int size);

}  // namespace dp::gtk
