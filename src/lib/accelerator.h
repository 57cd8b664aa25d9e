// Accelerator text ("Alt+Cmd+KeyN", "Cmd+,", "CmdOrCtrl+Q") read into its
// modifiers and one key. Shared by the hotkey service and the menu service,
// so both accept the same texts and refuse the others with the same words.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace dp {

struct Accelerator {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool super = false;  // "Cmd", "Command", "Super"
  // The key as the W3C UI Events `code` of its physical key ("KeyN", "Comma").
  std::string code;
  // The same key in the keysym vocabulary that X11 and GTK share ("n", "comma").
  std::string keysym;

  bool operator==(const Accelerator&) const = default;
};

// Modifier names first (any case), then exactly one key: a W3C code, or the
// short forms a menu uses ("Q", "5", ","). Fails with the text shown to the
// user after "Couldn't use …".
Result<Accelerator> parse_accelerator(std::string_view text);

// The combination in the shortcut syntax of the desktop portal's
// GlobalShortcuts interface: the modifiers CTRL, ALT, SHIFT and LOGO, then
// the key's keysym name, joined by "+" ("LOGO+ALT+n").
std::string portal_trigger(const Accelerator& accelerator);

}  // namespace dp
