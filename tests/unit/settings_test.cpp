/*
 * Tests how settings are read, written and stored. parse_settings drops the whole record back to
 * kDefaults on any fault, but it keeps unknown keys and clamps zoom. serialize_settings writes a
 * fixed layout with exact round-trip numbers. The App commands get_settings, set_theme and
 * reset_to_defaults are run against a real data folder and a FakePlatform that records the applied
 * appearance. The fixture's start() must run after any put(), because it reads the file only once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "settings/app.h"
#include "settings/settings.h"
#include "support/data_folder.h"
#include "support/fake_platform.h"

namespace dp::settings {
namespace {

// These tests show the value-initialised defaults: shortcut "Alt+Cmd+KeyN", theme "system",
// offsetX 0 and zoom 1.0.
const Settings kDefaults{};

struct ReadCase {
  std::string name;
  std::string text;
  Settings expected;
};

// Lets gtest print the case's name in failure output instead of the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class SettingsReading : public ::testing::TestWithParam<ReadCase> {};

// Only shortcut, theme and offsetX are compared here, because zoom has its own test below.
TEST_P(SettingsReading, GivesTheRecordOrTheDefaults) {
  Settings read = parse_settings(GetParam().text);
  EXPECT_EQ(read.shortcut, GetParam().expected.shortcut);
  EXPECT_EQ(read.theme, GetParam().expected.theme);
  // Bitwise, so that -0.0 and 0.0 are told apart.
  EXPECT_EQ(std::signbit(read.offsetX), std::signbit(GetParam().expected.offsetX));
  // Exact equality works because every expected offset in the table, such as -40.5 or -150.0, is
  // exactly representable as a double.
  EXPECT_EQ(read.offsetX, GetParam().expected.offsetX);
}

// Missing keys take their defaults, and unknown keys of any shape are skipped. The theme text is
// not checked against known themes. The array form is positional (shortcut, theme, offset) and may
// be shorter; for example ["Alt+KeyQ"] gives Alt+KeyQ, system, 0.
INSTANTIATE_TEST_SUITE_P(
    Accepted, SettingsReading,
    ::testing::Values(
        ReadCase{"written_form", "{\n  \"shortcut\": \"Ctrl+KeyK\",\n  \"theme\": \"dark\",\n  \"offsetX\": -40.5\n}",
                 {"Ctrl+KeyK", "dark", -40.5}},
        ReadCase{"only_theme", R"({"theme":"dark"})", {"Alt+Cmd+KeyN", "dark", 0}},
        ReadCase{"integer_offset", R"({"offsetX":120})", {"Alt+Cmd+KeyN", "system", 120.0}},
        ReadCase{"exponent_offset", R"({"offsetX":-1.5e2})", {"Alt+Cmd+KeyN", "system", -150.0}},
        ReadCase{"negative_zero", R"({"offsetX":-0.0})", {"Alt+Cmd+KeyN", "system", -0.0}},
        ReadCase{"keys_in_any_order", R"({"offsetX":3,"theme":"light","shortcut":"Alt+KeyP"})",
                 {"Alt+KeyP", "light", 3}},
        ReadCase{"extra_keys_skipped", R"({"theme":"light","window":{"w":[1,2]},"beta":null})",
                 {"Alt+Cmd+KeyN", "light", 0}},
        ReadCase{"theme_not_checked", R"({"theme":"purple","shortcut":""})", {"", "purple", 0}},
        ReadCase{"empty_object", " {} ", kDefaults},
        ReadCase{"full_array", R"(["Alt+KeyQ","dark",7.25])", {"Alt+KeyQ", "dark", 7.25}},
        ReadCase{"short_array", R"(["Alt+KeyQ"])", {"Alt+KeyQ", "system", 0}},
        ReadCase{"empty_array", "[]", kDefaults}),
    [](const auto& info) { return info.param.name; });

// One fault anywhere discards the whole record, not just the field. Faults include a null or
// wrongly typed known key, any repeated key even an unknown one, text after the value, an array
// longer than three, a number outside double range, a bare top-level number and invalid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Unreadable, SettingsReading,
    ::testing::Values(ReadCase{"empty_text", "", kDefaults},
                      ReadCase{"invalid_json", R"({"theme":"dark",)", kDefaults},
                      ReadCase{"null_offset", R"({"theme":"dark","offsetX":null})", kDefaults},
                      ReadCase{"string_offset", R"({"theme":"dark","offsetX":"5"})", kDefaults},
                      ReadCase{"number_theme", R"({"theme":1,"shortcut":"Alt+KeyQ"})", kDefaults},
                      ReadCase{"null_shortcut", R"({"shortcut":null,"theme":"dark"})", kDefaults},
                      ReadCase{"key_given_twice", R"({"theme":"dark","theme":"light"})", kDefaults},
                      ReadCase{"unknown_key_given_twice", R"({"theme":"dark","x":1,"x":1})", kDefaults},
                      ReadCase{"trailing_text", R"({"theme":"dark"} x)", kDefaults},
                      ReadCase{"trailing_comma_text", R"({"theme":"dark"},)", kDefaults},
                      ReadCase{"array_too_long", R"(["Alt+KeyQ","dark",1,2])", kDefaults},
                      ReadCase{"array_wrong_type", R"(["Alt+KeyQ",2])", kDefaults},
                      ReadCase{"offset_out_of_range", R"({"theme":"dark","offsetX":1e400})", kDefaults},
                      ReadCase{"top_level_number", "5", kDefaults},
                      ReadCase{"invalid_utf8", "{\"theme\":\"d\xe0\x80\"}", kDefaults}),
    [](const auto& info) { return info.param.name; });

struct WriteCase {
  double offset;
  std::string text;
};

// The layout is two-space indented with keys in the fixed order shortcut, theme, offsetX, zoom. An
// integral offset gains ".0", and other values use the shortest digits that read back exactly.
// Very large or small values switch to exponent form with at least two exponent digits ("1e-07"),
// and NaN and infinities become null.
TEST(SettingsWriting, IsPrettyWithTheOffsetAlwaysAFractionOrExponent) {
  const WriteCase cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {120.0, "120.0"},
      {-40.5, "-40.5"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {1e21, "1e+21"},
      {1e-7, "1e-07"},
      {123456789012345680.0, "1.2345678901234568e+17"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    Settings settings;
    settings.offsetX = c.offset;
    // Zoom is always written, here at its default 1.0, after offsetX.
    EXPECT_EQ(serialize_settings(settings),
              "{\n  \"shortcut\": \"Alt+Cmd+KeyN\",\n  \"theme\": \"system\",\n  \"offsetX\": " + c.text +
                  ",\n  \"zoom\": 1.0\n}")
        << c.offset;
  }
}

// Every double should come back with identical bits, including -0.0, subnormals such as 4.9e-324
// and the largest finite value. The written text must also contain '.' or 'e' so that it stays a
// fractional JSON number.
TEST(SettingsWriting, OffsetReadsBackBitForBit) {
  for (double offset : {0.0, -0.0, 1.0, 0.1, 0.2 + 0.1, -123.456, 1e15, 1e16, 9007199254740993.0, 1e21, 1e-300,
                        2.5e-308, 4.9e-324, 1.7976931348623157e308, -987654.3210987}) {
    Settings settings;
    settings.offsetX = offset;
    std::string text = serialize_settings(settings);
    // The 11 skips the quoted key, its colon and the space. The cut at the first comma works
    // because zoom always follows offsetX.
    std::string value = text.substr(text.find("\"offsetX\": ") + 11);
    value.resize(value.find(','));
    EXPECT_NE(value.find_first_of(".e"), std::string::npos) << value;
    double back = parse_settings(text).offsetX;
    // memcmp is used because EXPECT_EQ would call -0.0 and 0.0 equal.
    EXPECT_EQ(std::memcmp(&back, &offset, sizeof back), 0) << value;
  }
}

TEST(SettingsWriting, EscapesTextAndKeepsKeyOrder) {
  Settings settings{"Alt+\"Q\"\\", "caf\xc3\xa9", 2};
  EXPECT_EQ(serialize_settings(settings),
            "{\n  \"shortcut\": \"Alt+\\\"Q\\\"\\\\\",\n  \"theme\": \"caf\xc3\xa9\",\n  \"offsetX\": 2.0,\n  \"zoom\": 1.0\n}");
  EXPECT_EQ(parse_settings(serialize_settings(settings)), settings);
  // to_json gives the compact form with the same four keys in the same order.
  EXPECT_EQ(to_json(settings).dump(), R"({"shortcut":"Alt+\"Q\"\\","theme":"café","offsetX":2.0,"zoom":1.0})");
}

// The zoom a newer file brings, or none: a number is taken within its range;
// anything else there leaves the default and costs no other setting.
TEST(SettingsZoom, IsReadWithinItsRangeAndNeverCostsTheOtherSettings) {
  // The 0.1 and 40 cases show out-of-range numbers being clamped to min_zoom and max_zoom. A
  // string or null zoom is only ignored, unlike a null offsetX, which throws away the whole
  // record.
  const std::pair<std::string, double> cases[] = {
      {R"({"theme":"dark"})", 1.0},
      {R"({"theme":"dark","zoom":1.5})", 1.5},
      {R"({"theme":"dark","zoom":2})", 2.0},
      {R"({"theme":"dark","zoom":0.1})", min_zoom},
      {R"({"theme":"dark","zoom":40})", max_zoom},
      {R"({"theme":"dark","zoom":"2"})", 1.0},
      {R"({"theme":"dark","zoom":null})", 1.0},
  };
  for (const auto& [text, zoom] : cases) {
    Settings read = parse_settings(text);
    EXPECT_EQ(read.theme, "dark") << text;
    EXPECT_EQ(read.zoom, zoom) << text;
  }
}

// A newer version's keys survive this version's writes, after the known
// ones and in their own order; an older version reads the file as before.
TEST(SettingsUnknownKeys, AreKeptAndWrittenBackAfterTheKnownOnes) {
  // The unknown keys beta and alpha sit before and after the known ones in the input, so the
  // output shows that they move after the known keys and keep their own relative order.
  Settings read = parse_settings(R"({"beta":{"w":[1,2]},"theme":"dark","zoom":1.25,"alpha":null})");
  read.offsetX = 4;
  const std::string written = serialize_settings(read);
  EXPECT_EQ(written,
            "{\n  \"shortcut\": \"Alt+Cmd+KeyN\",\n  \"theme\": \"dark\",\n  \"offsetX\": 4.0,\n  \"zoom\": 1.25,\n"
            "  \"beta\": {\n    \"w\": [\n      1,\n      2\n    ]\n  },\n  \"alpha\": null\n}");
  // Reading the written text gives back the same record, unknown keys included.
  EXPECT_EQ(parse_settings(written), read);
  // The page gets the record without them.
  EXPECT_EQ(to_json(read).dump(), R"({"shortcut":"Alt+Cmd+KeyN","theme":"dark","offsetX":4.0,"zoom":1.25})");
}

// ---- the file and the commands ----

class SettingsStore : public testing::DataFolderTest {
 protected:
  testing::FakePlatform platform;
  App app{platform};

  // Builds the in-memory state once from the file, so files put in place later are not seen.
  void start() { app.state = std::make_unique<AppState>(load_settings()); }
};

// Loading with no file creates the data folder but writes neither settings.json nor settings.tmp.
TEST_F(SettingsStore, StartWithoutAFileGivesDefaultsAndWritesNothing) {
  start();
  EXPECT_EQ(get_settings(app), kDefaults);
  EXPECT_TRUE(std::filesystem::is_directory(data()));
  EXPECT_FALSE(has("settings.json"));
  EXPECT_FALSE(has("settings.tmp"));
}

// A file that fails to parse is not overwritten at start-up; only the in-memory record falls back
// to the defaults.
TEST_F(SettingsStore, StartWithADamagedFileLeavesItAsItIs) {
  put("settings.json", R"({"theme":"dark"} trailing)");
  start();
  EXPECT_EQ(get_settings(app), kDefaults);
  EXPECT_EQ(read("settings.json"), R"({"theme":"dark"} trailing)");
}

TEST_F(SettingsStore, GetSettingsAnswersMemoryNotTheFile) {
  put("settings.json", R"({"theme":"light"})");
  start();
  put("settings.json", R"({"theme":"dark"})");
  EXPECT_EQ(get_settings(app).theme, "light");
}

// Each set_theme applies the appearance, rewrites the whole file with the other stored values
// kept, and answers the full record. No settings.tmp is left behind afterwards.
TEST_F(SettingsStore, SetThemeAppliesStoresAndAnswersTheRecord) {
  put("settings.json", R"({"offsetX":120,"shortcut":"Ctrl+KeyJ"})");
  start();
  struct Step {
    std::string theme;
    Appearance appearance;
  };
  for (const auto& step : {Step{"dark", Appearance::dark}, Step{"light", Appearance::light},
                           Step{"system", Appearance::system}}) {
    auto answered = set_theme(app, step.theme);
    ASSERT_TRUE(answered) << answered.error();
    EXPECT_EQ(*answered, (Settings{"Ctrl+KeyJ", step.theme, 120}));
    EXPECT_EQ(platform.appearance, step.appearance);
    EXPECT_EQ(read("settings.json"), "{\n  \"shortcut\": \"Ctrl+KeyJ\",\n  \"theme\": \"" + step.theme +
                                         "\",\n  \"offsetX\": 120.0,\n  \"zoom\": 1.0\n}");
  }
  EXPECT_FALSE(has("settings.tmp"));
}

TEST_F(SettingsStore, UnknownThemeChangesNothing) {
  start();
  // Matching is exact, so a change of case or a trailing space is refused, and the error repeats
  // the text as given.
  for (std::string theme : {"Dark", "", "blue", "dark "}) {
    auto answered = set_theme(app, theme);
    ASSERT_FALSE(answered);
    EXPECT_EQ(answered.error(), "unknown theme: " + theme);
  }
  EXPECT_EQ(get_settings(app), kDefaults);
  // A refused theme sets no appearance on the platform and creates no file.
  EXPECT_FALSE(platform.appearance);
  EXPECT_FALSE(has("settings.json"));
}

TEST_F(SettingsStore, SaveFailureAnswersTheSystemsTextAndKeepsTheThemeInMemory) {
  start();
  // A non-empty directory at the file's path makes the save fail. The error is the system's
  // message for is_a_directory, yet the new theme stays in memory and on the platform.
  std::filesystem::create_directories(data() / "settings.json" / "blocked");
  auto answered = set_theme(app, "dark");
  ASSERT_FALSE(answered);
  EXPECT_EQ(answered.error(), std::make_error_code(std::errc::is_a_directory).message());
  EXPECT_EQ(get_settings(app).theme, "dark");
  EXPECT_EQ(platform.appearance, Appearance::dark);
}

// The stored record comes from the array form, so reset is also shown to work from that form and
// to write the object form back.
TEST_F(SettingsStore, ResetPutsBackEveryDefaultAndWritesThem) {
  put("settings.json", R"(["Ctrl+KeyJ","dark",-12.5])");
  start();
  auto answered = reset_to_defaults(app);
  ASSERT_TRUE(answered);
  EXPECT_EQ(*answered, kDefaults);
  EXPECT_EQ(get_settings(app), kDefaults);
  EXPECT_EQ(platform.appearance, Appearance::system);
  EXPECT_EQ(read("settings.json"),
            "{\n  \"shortcut\": \"Alt+Cmd+KeyN\",\n  \"theme\": \"system\",\n  \"offsetX\": 0.0,\n  \"zoom\": 1.0\n}");
}

// Reset puts zoom back to 1.0 but keeps the unknown "later" key in the rewritten file.
TEST_F(SettingsStore, ResetKeepsKeysThisVersionDoesNotKnow) {
  put("settings.json", R"({"theme":"dark","zoom":2,"later":[true]})");
  start();
  auto answered = reset_to_defaults(app);
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->zoom, 1.0);
  EXPECT_EQ(read("settings.json"), "{\n  \"shortcut\": \"Alt+Cmd+KeyN\",\n  \"theme\": \"system\",\n  \"offsetX\": 0.0,\n"
                                   "  \"zoom\": 1.0,\n  \"later\": [\n    true\n  ]\n}");
}

// With no panel window there is nothing to apply the appearance to, so the theme is only saved.
TEST_F(SettingsStore, ThemeWithoutAPanelWindowIsOnlyStored) {
  platform.panel_exists = false;
  start();
  ASSERT_TRUE(set_theme(app, "dark"));
  EXPECT_FALSE(platform.appearance);
  EXPECT_EQ(parse_settings(*read("settings.json")).theme, "dark");
}

// apply_theme maps a stored theme it does not know to the system appearance and leaves the stored
// text unchanged.
TEST_F(SettingsStore, UnknownStoredThemeFollowsTheSystem) {
  put("settings.json", R"({"theme":"sepia"})");
  start();
  apply_theme(platform, get_settings(app).theme);
  EXPECT_EQ(get_settings(app).theme, "sepia");
  EXPECT_EQ(platform.appearance, Appearance::system);
}

}  // namespace
}  // namespace dp::settings
