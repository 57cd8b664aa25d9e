/*
 * Checks parse_accelerator against tables of shortcut texts. Accepted texts must give the expected
 * Accelerator of four modifier flags, a key code and a keysym; refused texts must fail with the
 * exact message the user sees. Parsed accelerators are also turned into the portal's trigger text
 * by portal_trigger. Each table is a value-parameterized gtest suite, so every row runs and fails
 * on its own.
 */
#include "lib/accelerator.h"

#include <gtest/gtest.h>

#include "app_config.h"

namespace dp {
namespace {

// One accepted row: the shortcut text and the Accelerator it must parse to, compared with
// operator==.
struct Accepted {
  std::string text;
  Accelerator expected;
};

class AcceptedAccelerators : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedAccelerators, ReadIntoModifiersAndOneKey) {
  auto parsed = parse_accelerator(GetParam().text);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(*parsed, GetParam().expected);
}

// Arguments run code, keysym, then ctrl, alt, shift, super; with("KeyN", "n", false, true, false,
// true) is Alt and Cmd with the N key.
Accelerator with(std::string code, std::string keysym, bool ctrl, bool alt, bool shift, bool super) {
  Accelerator a;
  a.ctrl = ctrl;
  a.alt = alt;
  a.shift = shift;
  a.super = super;
  a.code = std::move(code);
  a.keysym = std::move(keysym);
  return a;
}

// The rows show several spellings meeting in one value: "Cmd+," and "Cmd+Comma" both give Comma,
// "Cmd+Alt+KeyN" equals "Alt+Cmd+KeyN", a bare "7" reads as Digit7 and "Q" as KeyQ, and
// "CmdOrCtrl" sets ctrl only. Spaces around "+" are dropped, as "Shift + Alt + K" shows.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedAccelerators,
    ::testing::Values(
        // What the page records.
        Accepted{"Alt+Cmd+KeyN", with("KeyN", "n", false, true, false, true)},
        Accepted{"Ctrl+Alt+Shift+Cmd+Digit5", with("Digit5", "5", true, true, true, true)},
        Accepted{"Ctrl+F5", with("F5", "F5", true, false, false, false)},
        Accepted{"Shift+F24", with("F24", "F24", false, false, true, false)},
        Accepted{"Alt+Space", with("Space", "space", false, true, false, false)},
        Accepted{"Ctrl+ArrowUp", with("ArrowUp", "Up", true, false, false, false)},
        Accepted{"Cmd+Comma", with("Comma", "comma", false, false, false, true)},
        Accepted{"Ctrl+Numpad7", with("Numpad7", "KP_7", true, false, false, false)},
        Accepted{"Ctrl+Backquote", with("Backquote", "grave", true, false, false, false)},
        // A key alone is a valid (if unwise) shortcut.
        Accepted{"F12", with("F12", "F12", false, false, false, false)},
        // Other spellings of the modifiers, in any case and order.
        Accepted{"Control+Option+Command+KeyA", with("KeyA", "a", true, true, false, true)},
        Accepted{"super+shift+keyz", with("KeyZ", "z", false, false, true, true)},
        Accepted{"Cmd+Alt+KeyN", with("KeyN", "n", false, true, false, true)},
        // What the menus write.
        Accepted{"Cmd+,", with("Comma", "comma", false, false, false, true)},
        Accepted{"Cmd+Q", with("KeyQ", "q", false, false, false, true)},
        Accepted{"CmdOrCtrl+Q", with("KeyQ", "q", true, false, false, false)},
        Accepted{"Shift + Alt + K", with("KeyK", "k", false, true, true, false)},
        Accepted{"Ctrl+7", with("Digit7", "7", true, false, false, false)}));

// One refused row: the input and the whole error text parse_accelerator must answer.
struct Refused {
  std::string text;
  std::string error;
};

class RefusedAccelerators : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedAccelerators, AnswerTheTextShownToTheUser) {
  auto parsed = parse_accelerator(GetParam().text);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(), GetParam().error);
}

// Message for a key name the parser does not know, quoting the name and ending with
// config::issues_url. F24 is accepted but F25 and F05 are refused, and so is Digit10.
std::string unknown(std::string name) {
  return "Couldn't recognize \"" + name +
         "\" as a valid key for hotkey, if you feel like it should be, please report this to " +
         std::string(config::issues_url);
}

// Message for parts that are all known but not modifiers followed by exactly one key: two keys, a
// modifier after the key, or no key at all.
std::string invalid(std::string text) {
  return "Invalid hotkey format: \"" + text +
         "\", an hotkey should have the modifiers first and only one main key, for example: \"Shift + Alt + K\"";
}

// An empty part anywhere, including the empty string and a part of only a space, gives the
// empty-token message, which repeats the whole input.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedAccelerators,
    ::testing::Values(Refused{"Ctrl++KeyN", "Found empty token while parsing hotkey: Ctrl++KeyN"},
                      Refused{"Ctrl+", "Found empty token while parsing hotkey: Ctrl+"},
                      Refused{"", "Found empty token while parsing hotkey: "},
                      Refused{"+KeyN", "Found empty token while parsing hotkey: +KeyN"},
                      Refused{"Ctrl+ +KeyN", "Found empty token while parsing hotkey: Ctrl+ +KeyN"},
                      Refused{"Ctrl+KeyNN", unknown("KeyNN")},
                      Refused{"Alt+Cmd+Sparkle", unknown("Sparkle")},
                      Refused{"Ctrl+F25", unknown("F25")},
                      Refused{"Ctrl+Digit10", unknown("Digit10")},
                      Refused{"Ctrl+F05", unknown("F05")},
                      Refused{"Ctrl+\xc3\xa9", unknown("\xc3\xa9")},
                      Refused{"KeyA+KeyB", invalid("KeyA+KeyB")},
                      Refused{"Ctrl+KeyA+Alt+KeyB", invalid("Ctrl+KeyA+Alt+KeyB")},
                      Refused{"KeyN+Ctrl", invalid("KeyN+Ctrl")},
                      Refused{"Ctrl+Alt", invalid("Ctrl+Alt")}));

struct TriggerCase {
  std::string accelerator;
  std::string trigger;
};

class PortalTriggers : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(PortalTriggers, NameTheSameKeysInThePortalsSyntax) {
  auto parsed = parse_accelerator(GetParam().accelerator);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(portal_trigger(*parsed), GetParam().trigger);
}

// Modifiers come out in the order CTRL, ALT, SHIFT, LOGO, and the key is named by its keysym, so
// Enter becomes Return and ArrowUp becomes Up.
INSTANTIATE_TEST_SUITE_P(Table, PortalTriggers,
                         ::testing::Values(TriggerCase{"Alt+Cmd+KeyN", "ALT+LOGO+n"},
                                           // The page's order is not required: the portal's is fixed.
                                           TriggerCase{"Cmd+Shift+Alt+Ctrl+KeyA", "CTRL+ALT+SHIFT+LOGO+a"},
                                           TriggerCase{"Ctrl+Shift+Digit5", "CTRL+SHIFT+5"},
                                           TriggerCase{"Ctrl+Alt+Comma", "CTRL+ALT+comma"},
                                           TriggerCase{"Super+Space", "LOGO+space"},
                                           TriggerCase{"CmdOrCtrl+Q", "CTRL+q"},
                                           TriggerCase{"Alt+F5", "ALT+F5"},
                                           TriggerCase{"Ctrl+ArrowUp", "CTRL+Up"},
                                           TriggerCase{"Alt+Enter", "ALT+Return"},
                                           TriggerCase{"Ctrl+Numpad7", "CTRL+KP_7"},
                                           TriggerCase{"Shift+Cmd+Slash", "SHIFT+LOGO+slash"},
                                           TriggerCase{"F12", "F12"}));

}  // namespace
}  // namespace dp
