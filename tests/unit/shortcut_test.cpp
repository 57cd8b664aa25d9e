/*
 * Tests the shortcut commands against a FakePlatform that keeps the list of registered hotkeys and
 * the menu's toggle accelerator. The fixture starts with a stored record in AppState and its
 * shortcut already registered, as after start-up. refuse() makes the fake fail one accelerator
 * with a given text. Each refusal must leave the stored settings unchanged and answer the
 * platform's text as it is.
 */
#include "lib/shortcut.h"

#include <gtest/gtest.h>

#include "settings/app.h"
#include "support/fake_platform.h"
#include "support/temp_home.h"

namespace dp {
namespace {

using Strings = std::vector<std::string>;

class Shortcut : public testing::TempHome {
 protected:
  testing::FakePlatform platform;
  App app{platform};
  settings::Settings stored{"Ctrl+Shift+KeyK", "dark", 120};

  // Registers the stored shortcut here so every test begins in the state start-up leaves behind.
  void SetUp() override {
    TempHome::SetUp();
    app.state = std::make_unique<AppState>(stored);
    ASSERT_TRUE(platform.register_hotkey(stored.shortcut));
  }
  // Only the accelerator given is refused; every other one still registers.
  void refuse(const std::string& accelerator) {
    platform.refused_hotkeys[accelerator] = "Unable to register hotkey: XGrabKey failed for " + accelerator;
  }
};

TEST_F(Shortcut, StartUpRegistersTheStoredShortcut) {
  platform.unregister_hotkeys();
  ::testing::internal::CaptureStderr();
  // The accelerator registered is the one passed in, not the shortcut held in app state, and
  // success writes nothing to stderr.
  register_stored_shortcut(app, "Alt+Cmd+KeyN");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(platform.registered_hotkeys, Strings{"Alt+Cmd+KeyN"});
}

TEST_F(Shortcut, StartUpRefusalWritesOneLineAndGoesOn) {
  platform.unregister_hotkeys();
  refuse("Alt+Cmd+KeyN");
  ::testing::internal::CaptureStderr();
  register_stored_shortcut(app, "Alt+Cmd+KeyN");
  // A refusal at start-up writes a single line made of the accelerator and the platform's text,
  // and then returns without changing settings.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "could not register shortcut Alt+Cmd+KeyN: Unable to register hotkey: XGrabKey failed for "
            "Alt+Cmd+KeyN\n");
  EXPECT_TRUE(platform.registered_hotkeys.empty());
  EXPECT_EQ(app.state->settings.get(), stored);
}

// The old shortcut stays registered and the menu accelerator is left unset.
TEST_F(Shortcut, RefusedNewShortcutKeepsTheOldOneAndChangesNothing) {
  refuse("KeyA+KeyB");
  auto result = set_shortcut(app, "KeyA+KeyB");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Unable to register hotkey: XGrabKey failed for KeyA+KeyB");
  EXPECT_EQ(platform.registered_hotkeys, Strings{"Ctrl+Shift+KeyK"});
  EXPECT_FALSE(platform.toggle_accelerator);
  EXPECT_EQ(app.state->settings.get(), stored);
}

// When re-registering the old shortcut is refused too, nothing is registered, yet the stored
// shortcut still names the old one.
TEST_F(Shortcut, RefusedNewShortcutWhenTheOldOneIsRefusedTooLeavesNoneRegistered) {
  refuse("Ctrl+KeyJ");
  refuse("Ctrl+Shift+KeyK");
  auto result = set_shortcut(app, "Ctrl+KeyJ");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Unable to register hotkey: XGrabKey failed for Ctrl+KeyJ");
  EXPECT_TRUE(platform.registered_hotkeys.empty());
  EXPECT_EQ(app.state->settings.get().shortcut, "Ctrl+Shift+KeyK");
}

// Suspending twice leaves the list empty. Resuming registers the stored shortcut exactly once,
// even when it is already registered.
TEST_F(Shortcut, SuspendReleasesTheShortcutAndResumeTakesTheStoredOneBack) {
  ASSERT_TRUE(suspend_shortcut(app, true));
  EXPECT_TRUE(platform.registered_hotkeys.empty());
  ASSERT_TRUE(suspend_shortcut(app, true));  // twice is harmless
  EXPECT_TRUE(platform.registered_hotkeys.empty());
  ASSERT_TRUE(suspend_shortcut(app, false));
  EXPECT_EQ(platform.registered_hotkeys, Strings{"Ctrl+Shift+KeyK"});
  ASSERT_TRUE(suspend_shortcut(app, false));  // resuming while registered does not register twice
  EXPECT_EQ(platform.registered_hotkeys, Strings{"Ctrl+Shift+KeyK"});
}

TEST_F(Shortcut, RefusedResumeAnswersTheTextAndLeavesNothingRegistered) {
  ASSERT_TRUE(suspend_shortcut(app, true));
  refuse("Ctrl+Shift+KeyK");
  auto result = suspend_shortcut(app, false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Unable to register hotkey: XGrabKey failed for Ctrl+Shift+KeyK");
  EXPECT_TRUE(platform.registered_hotkeys.empty());
}

// A refused default shortcut makes reset change no setting at all, not only the shortcut.
TEST_F(Shortcut, RefusedDefaultDuringResetKeepsEverySetting) {
  refuse("Alt+Cmd+KeyN");
  auto result = reset_settings(app);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Unable to register hotkey: XGrabKey failed for Alt+Cmd+KeyN");
  EXPECT_EQ(platform.registered_hotkeys, Strings{"Ctrl+Shift+KeyK"});
  EXPECT_FALSE(platform.toggle_accelerator);
  EXPECT_EQ(app.state->settings.get(), stored);
}

struct Swap {
  std::string name;
  std::string text;
};

class Swaps : public Shortcut, public ::testing::WithParamInterface<Swap> {};

// On success only the new text is registered, the menu follows it, theme and offset are kept, and
// the file is written. The same_text case sets the current shortcut again, which must not fail or
// register it twice.
TEST_P(Swaps, RegisterTheTextAloneStoreItAndFollowInTheMenu) {
  auto result = set_shortcut(app, GetParam().text);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->shortcut, GetParam().text);
  EXPECT_EQ(result->theme, "dark");
  EXPECT_EQ(result->offsetX, 120);
  EXPECT_EQ(platform.registered_hotkeys, Strings{GetParam().text});
  EXPECT_EQ(platform.toggle_accelerator, GetParam().text);
  EXPECT_EQ(app.state->settings.get(), *result);
  EXPECT_EQ(settings::load_settings(), *result);  // the file was written
}

INSTANTIATE_TEST_SUITE_P(Table, Swaps,
                         ::testing::Values(Swap{"new_text", "Ctrl+Alt+Digit5"}, Swap{"same_text", "Ctrl+Shift+KeyK"}),
                         [](const auto& info) { return info.param.name; });

// Setting a shortcut while suspended registers the new one at once.
TEST_F(Shortcut, SetShortcutEndsASuspension) {
  ASSERT_TRUE(suspend_shortcut(app, true));
  ASSERT_TRUE(set_shortcut(app, "Alt+Space"));
  EXPECT_EQ(platform.registered_hotkeys, Strings{"Alt+Space"});
}

// A successful reset registers the default shortcut alone and puts every field back to its
// value-initialised default.
TEST_F(Shortcut, ResetRegistersTheDefaultAndPutsEverySettingBack) {
  auto result = reset_settings(app);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, settings::Settings{});
  EXPECT_EQ(platform.registered_hotkeys, Strings{"Alt+Cmd+KeyN"});
  EXPECT_EQ(platform.toggle_accelerator, "Alt+Cmd+KeyN");
  EXPECT_EQ(app.state->settings.get(), settings::Settings{});
}

}  // namespace
}  // namespace dp
