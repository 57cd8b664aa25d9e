/*
 * Reads accelerator text into modifier flags and one key, and formats a parsed accelerator for the
 * desktop portal. parse_accelerator splits the text on '+', trims each piece, requires every piece
 * but the last to be a modifier and the last to be none, then hands the last piece to find_key.
 * find_key rewrites short aliases to W3C codes and derives code and keysym either from generated
 * patterns or from the named-key table. Names are matched without regard to ASCII letter case
 * throughout.
 */
#include "lib/accelerator.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "app_config.h"

namespace dp {

namespace {

struct KeyName {
  std::string_view code;
  std::string_view keysym;
};

// Keys beyond letters, digits, F-keys and numpad digits, which are generated.
constexpr auto kNamedKeys = std::to_array<KeyName>({
    {"Space", "space"},
    {"Enter", "Return"},
    {"Tab", "Tab"},
    {"Escape", "Escape"},
    {"Backspace", "BackSpace"},
    {"Delete", "Delete"},
    {"Insert", "Insert"},
    {"Home", "Home"},
    {"End", "End"},
    {"PageUp", "Page_Up"},
    {"PageDown", "Page_Down"},
    {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},
    {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"},
    {"Comma", "comma"},
    {"Period", "period"},
    {"Slash", "slash"},
    {"Backslash", "backslash"},
    {"IntlBackslash", "less"},
    {"Semicolon", "semicolon"},
    {"Quote", "apostrophe"},
    {"Backquote", "grave"},
    {"BracketLeft", "bracketleft"},
    {"BracketRight", "bracketright"},
    {"Minus", "minus"},
    {"Equal", "equal"},
    {"CapsLock", "Caps_Lock"},
    {"NumLock", "Num_Lock"},
    {"ScrollLock", "Scroll_Lock"},
    {"PrintScreen", "Print"},
    {"Pause", "Pause"},
    {"ContextMenu", "Menu"},
    {"NumpadAdd", "KP_Add"},
    {"NumpadSubtract", "KP_Subtract"},
    {"NumpadMultiply", "KP_Multiply"},
    {"NumpadDivide", "KP_Divide"},
    {"NumpadDecimal", "KP_Decimal"},
    {"NumpadEnter", "KP_Enter"},
    {"NumpadEqual", "KP_Equal"},
    {"AudioVolumeUp", "XF86AudioRaiseVolume"},
    {"AudioVolumeDown", "XF86AudioLowerVolume"},
    {"AudioVolumeMute", "XF86AudioMute"},
    {"MediaPlayPause", "XF86AudioPlay"},
});

struct Alias {
  std::string_view name;
  std::string_view code;
};

// Short names that menus and people write for the same keys.
constexpr auto kAliases = std::to_array<Alias>({
    {",", "Comma"},     {".", "Period"},     {"/", "Slash"},      {"\\", "Backslash"}, {";", "Semicolon"},
    {"'", "Quote"},     {"`", "Backquote"},  {"[", "BracketLeft"}, {"]", "BracketRight"}, {"-", "Minus"},
    {"=", "Equal"},     {"Up", "ArrowUp"},   {"Down", "ArrowDown"}, {"Left", "ArrowLeft"},
    {"Right", "ArrowRight"}, {"Esc", "Escape"}, {"Return", "Enter"},
});

// ASCII only: other bytes are never letters or digits and keep their case.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Names are compared without regard to the case of ASCII letters.
bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// "5" for "Digit5"-style names: the rest after the prefix, when it is a number in range.
std::optional<int> numbered(std::string_view name, std::string_view prefix, int first, int last) {
  // At least one character must follow the prefix. The rest must be one or two digits with no
  // leading zero: with prefix F and range 1 to 24, F7 and F24 give 7 and 24, while F07, F0 and F25
  // give nothing.
  if (name.size() <= prefix.size() || !same_letters(name.substr(0, prefix.size()), prefix)) return std::nullopt;
  std::string_view rest = name.substr(prefix.size());
  if (rest.size() > 2 || (rest.size() == 2 && rest[0] == '0')) return std::nullopt;
  int value = 0;
  for (char c : rest) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < first || value > last) return std::nullopt;
  return value;
}

struct Key {
  std::string code;
  std::string keysym;
};

std::optional<Key> find_key(std::string_view name) {
  // An alias replaces the name with its W3C code, so "Esc" and "esc" both continue as "Escape" and
  // are found in kNamedKeys below.
  for (const auto& alias : kAliases)
    if (same_letters(name, alias.name)) name = alias.code;

  // A single letter or digit stands for its key: "q" gives KeyQ with keysym q, and "5" gives
  // Digit5 with keysym 5.
  if (name.size() == 1 && is_letter(name[0])) return Key{std::string("Key") + upper(name[0]), std::string(1, lower(name[0]))};
  if (name.size() == 1 && is_digit(name[0])) return Key{std::string("Digit") + name[0], std::string(name)};
  // "keyn" in any case gives KeyN with keysym n.
  if (name.size() == 4 && same_letters(name.substr(0, 3), "Key") && is_letter(name[3]))
    return Key{std::string("Key") + upper(name[3]), std::string(1, lower(name[3]))};
  if (auto digit = numbered(name, "Digit", 0, 9))
    return Key{"Digit" + std::to_string(*digit), std::to_string(*digit)};
  // Numpad3 gives keysym KP_3; longer names such as NumpadAdd fail numbered's two-digit limit and
  // reach the named table instead.
  if (auto digit = numbered(name, "Numpad", 0, 9))
    return Key{"Numpad" + std::to_string(*digit), "KP_" + std::to_string(*digit)};
  if (auto f = numbered(name, "F", 1, 24)) return Key{"F" + std::to_string(*f), "F" + std::to_string(*f)};
  for (const auto& key : kNamedKeys)
    if (same_letters(name, key.code)) return Key{std::string(key.code), std::string(key.keysym)};
  return std::nullopt;
}

// Sets the modifier a name stands for; false when the name is no modifier.
bool apply_modifier(std::string_view name, Accelerator& out) {
  struct Modifier {
    std::string_view name;
    bool Accelerator::*flag;
  };
  static constexpr std::array<Modifier, 11> kModifiers = {{
      {"Ctrl", &Accelerator::ctrl},
      {"Control", &Accelerator::ctrl},
      // The Command key of macOS menus is Control everywhere else.
      {"CmdOrCtrl", &Accelerator::ctrl},
      {"CommandOrControl", &Accelerator::ctrl},
      {"Alt", &Accelerator::alt},
      {"Option", &Accelerator::alt},
      {"Shift", &Accelerator::shift},
      {"Cmd", &Accelerator::super},
      {"Command", &Accelerator::super},
      {"Super", &Accelerator::super},
      {"Meta", &Accelerator::super},
  }};
  // A modifier given twice just sets its flag again.
  for (const auto& modifier : kModifiers) {
    if (same_letters(name, modifier.name)) {
      out.*modifier.flag = true;
      return true;
    }
  }
  return false;
}

std::string_view trimmed(std::string_view text) {
  auto first = text.find_first_not_of(" \t");
  // Only spaces and tabs are removed; a piece made only of them becomes empty.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

Result<Accelerator> parse_accelerator(std::string_view text) {
  std::vector<std::string_view> tokens;
  // Splits at each '+' and keeps empty pieces: "Shift + Alt + K" gives Shift, Alt and K, while
  // "Ctrl++" gives Ctrl and two empty pieces, and an empty text gives one empty piece.
  for (std::size_t start = 0;;) {
    auto plus = text.find('+', start);
    tokens.push_back(trimmed(text.substr(start, plus == std::string_view::npos ? plus : plus - start)));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (std::any_of(tokens.begin(), tokens.end(), [](std::string_view t) { return t.empty(); }))
    return fail("Found empty token while parsing hotkey: " + std::string(text));

  Accelerator out;
  bool modifiers_first = true;
  // The && stops calling apply_modifier at the first piece that is no modifier; a text with a
  // single piece skips the loop and counts as modifiers first.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) modifiers_first = modifiers_first && apply_modifier(tokens[i], out);
  Accelerator ignored;
  // The last piece is tested against a scratch Accelerator so that out keeps only the leading
  // modifiers; "Ctrl+Shift" fails here.
  if (!modifiers_first || apply_modifier(tokens.back(), ignored))
    return fail("Invalid hotkey format: \"" + std::string(text) +
                "\", an hotkey should have the modifiers first and only one main key, for example: "
                "\"Shift + Alt + K\"");

  auto key = find_key(tokens.back());
  if (!key)
    return fail("Couldn't recognize \"" + std::string(tokens.back()) +
                "\" as a valid key for hotkey, if you feel like it should be, please report this to " +
                std::string(config::issues_url));
  out.code = std::move(key->code);
  out.keysym = std::move(key->keysym);
  return out;
}

std::string portal_trigger(const Accelerator& accelerator) {
  std::string trigger;
  // Modifiers come out in this fixed order, whatever order the text used: "Alt+Cmd+KeyN" gives
  // ALT+LOGO+n, and a key with no modifiers gives just its keysym.
  for (auto [held, name] : {std::pair{accelerator.ctrl, "CTRL+"}, std::pair{accelerator.alt, "ALT+"},
                            std::pair{accelerator.shift, "SHIFT+"}, std::pair{accelerator.super, "LOGO+"}})
    if (held) trigger += name;
  return trigger + accelerator.keysym;
}

}  // namespace dp
