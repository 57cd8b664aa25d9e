// Native menus for the Linux desktop: GtkMenu widgets built from the core's
// Menu records, accelerator labels, popping up at the pointer, and the key
// equivalents of the application's hidden main menu.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/platform.h"

namespace dp::gtk {

using MenuChosen = std::function<void(const std::string& id)>;

struct KeyCombination {
  guint key = 0;
  GdkModifierType modifiers = GdkModifierType(0);
};

// The key and modifiers of accelerator text; nothing when it cannot be read.
std::optional<KeyCombination> key_combination(std::string_view accelerator);

// A floating GtkMenu with one item per entry; choosing one calls chosen(id).
GtkWidget* build_menu(const Menu& menu, MenuChosen chosen);

// Shows (or, with nothing, removes) the accelerator beside the item with this id.
void set_menu_accelerator(GtkWidget* menu, std::string_view id, std::optional<KeyCombination> keys);

enum class AfterClose { keep, destroy };

// Pops the menu up at the pointer, attached to the window when there is one,
// and returns once it is shown.
Result<void> popup_at_pointer(GtkWidget* menu, GtkWindow* over, AfterClose after_close);

// While the window is focused: Ctrl+Q chooses `quit`, Ctrl+W asks to close
// the window. Editing keys stay with the focused widget.
void install_main_menu_keys(GtkWindow* window, MenuChosen chosen, std::function<void()> close_requested);

}  // namespace dp::gtk
