/*
 * Maps a W3C key code to its XKB position name. The fixed table kPositions is searched first, row
 * by row, so named keys such as "NumpadAdd" resolve there. Only codes not found in the table go on
 * to the numbered patterns Digit, Numpad and F, whose names are built from the number that follows
 * the prefix.
 */
#include "platform/gtk/x11.key_positions.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace dp::gtk {

namespace {

// One row of the table: the W3C code and its XKB name, both views of string literals, so the whole
// table can be constexpr.
struct Position {
  std::string_view code;
  std::string_view name;
};

// Letters follow the rows of the keyboard, not the alphabet.
constexpr auto kPositions = std::to_array<Position>({
    {"KeyQ", "AD01"},        {"KeyW", "AD02"},          {"KeyE", "AD03"},          {"KeyR", "AD04"},
    {"KeyT", "AD05"},        {"KeyY", "AD06"},          {"KeyU", "AD07"},          {"KeyI", "AD08"},
    {"KeyO", "AD09"},        {"KeyP", "AD10"},          {"BracketLeft", "AD11"},   {"BracketRight", "AD12"},
    {"KeyA", "AC01"},        {"KeyS", "AC02"},          {"KeyD", "AC03"},          {"KeyF", "AC04"},
    {"KeyG", "AC05"},        {"KeyH", "AC06"},          {"KeyJ", "AC07"},          {"KeyK", "AC08"},
    {"KeyL", "AC09"},        {"Semicolon", "AC10"},     {"Quote", "AC11"},         {"Backslash", "BKSL"},
    {"KeyZ", "AB01"},        {"KeyX", "AB02"},          {"KeyC", "AB03"},          {"KeyV", "AB04"},
    {"KeyB", "AB05"},        {"KeyN", "AB06"},          {"KeyM", "AB07"},          {"Comma", "AB08"},
    {"Period", "AB09"},      {"Slash", "AB10"},         {"IntlBackslash", "LSGT"}, {"Backquote", "TLDE"},
    {"Minus", "AE11"},       {"Equal", "AE12"},         {"Space", "SPCE"},         {"Enter", "RTRN"},
    {"Tab", "TAB"},          {"Escape", "ESC"},         {"Backspace", "BKSP"},     {"Delete", "DELE"},
    {"Insert", "INS"},       {"Home", "HOME"},          {"End", "END"},            {"PageUp", "PGUP"},
    {"PageDown", "PGDN"},    {"ArrowUp", "UP"},         {"ArrowDown", "DOWN"},     {"ArrowLeft", "LEFT"},
    {"ArrowRight", "RGHT"},  {"CapsLock", "CAPS"},      {"NumLock", "NMLK"},       {"ScrollLock", "SCLK"},
    {"PrintScreen", "PRSC"}, {"Pause", "PAUS"},         {"ContextMenu", "MENU"},   {"NumpadAdd", "KPAD"},
    {"NumpadSubtract", "KPSU"}, {"NumpadMultiply", "KPMU"}, {"NumpadDivide", "KPDV"}, {"NumpadDecimal", "KPDL"},
    {"NumpadEnter", "KPEN"}, {"NumpadEqual", "KPEQ"},
});

// The number after a prefix ("Digit5" → 5), when the rest is all digits.
std::optional<int> numbered(std::string_view code, std::string_view prefix) {
  // A bare prefix such as "Digit", or a code with another start, yields nothing.
  if (!code.starts_with(prefix) || code.size() == prefix.size()) return std::nullopt;
  int number = 0;
  auto rest = code.substr(prefix.size());
  // from_chars parses only the text after the prefix, in base ten; an overflow sets the error
  // code.
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  // The parse must consume the whole remainder, so "F1x" or "Numpad1a" is refused rather than read
  // as 1.
  if (error != std::errc{} || end != rest.data() + rest.size()) return std::nullopt;
  return number;
}

// Pads the number to two digits: ("FK", 3) gives "FK03". Callers pass a two-letter prefix and at
// most 24, so the text fits the eight-character buffer.
std::string two_digits(const char* prefix, int number) {
  char text[8];
  std::snprintf(text, sizeof text, "%s%02d", prefix, number);
  return text;
}

}  // namespace

std::optional<std::string> xkb_position(std::string_view code) {
  // A linear scan, and the first row whose code matches wins.
  for (const auto& position : kPositions)
    if (position.code == code) return std::string(position.name);
  // The digit row runs 1…9, 0.
  if (auto digit = numbered(code, "Digit"); digit && *digit <= 9) return two_digits("AE", *digit == 0 ? 10 : *digit);
  // Numpad digits take no padding: "Numpad7" gives "KP7".
  if (auto digit = numbered(code, "Numpad"); digit && *digit <= 9) return "KP" + std::to_string(*digit);
  // Only F1 to F24 have names: "F12" gives "FK12", while "F25" and "F0" yield nothing.
  if (auto f = numbered(code, "F"); f && *f >= 1 && *f <= 24) return two_digits("FK", *f);
  return std::nullopt;
}

}  // namespace dp::gtk
