// Deeply nested JSON from a file, the update server or the page is refused
// as unreadable instead of exhausting the stack.
#include <gtest/gtest.h>

#include "base/json.h"
#include "lib/bridge.h"
#include "settings/settings.h"
#include "support/fake_app.h"

namespace dp {
namespace {

// Puts depth opening brackets, then inside, then as many closing ones. nested_arrays(2, "x") gives
// [[x]].
std::string nested_arrays(std::size_t depth, std::string_view inside = "") {
  return std::string(depth, '[') + std::string(inside) + std::string(depth, ']');
}

// Each level is an object with the single key a, and the innermost value is 1. nested_objects(2)
// gives {"a":{"a":1}}, so the depth counts objects only.
std::string nested_objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
  text += "1";
  text += std::string(depth, '}');
  return text;
}

TEST(JsonDepth, DocumentsDeeperThanTheLimitAreRefused) {
  const std::string too_deep = "JSON nested more than 64 levels deep";
  struct Case {
    std::string name;
    std::string text;
    bool readable;
  };
  // Arrays and objects count toward the same limit. In the mixed case, 1 outer object, 40 arrays
  // and 40 objects make 81 levels, past 64, though neither kind alone is.
  const Case cases[] = {
      {"flat", R"({"a":[1,2]})", true},
      {"arrays at the limit", nested_arrays(64), true},
      {"objects at the limit", nested_objects(64), true},
      {"arrays one past", nested_arrays(65), false},
      {"objects one past", nested_objects(65), false},
      {"deep inside a key's value", R"({"a":1,"b":)" + nested_arrays(100'000) + "}", false},
      {"mixed", R"({"x":)" + nested_arrays(40, nested_objects(40)) + "}", false},
  };
  for (const auto& c : cases) {
    auto parsed = parse_json(c.text);
    EXPECT_EQ(bool(parsed), c.readable) << c.name;
    if (!parsed) {
      EXPECT_EQ(parsed.error(), too_deep) << c.name;
    }
    // parse_file_json is checked only for whether it reads the text, not for its error message.
    EXPECT_EQ(parse_file_json(c.text).has_value(), c.readable) << c.name;
  }
  // Malformed text within the depth limit gets the general message, not the depth one.
  EXPECT_EQ(parse_json("{").error(), "invalid JSON");
}

TEST(JsonDepth, DeepSettingsFileGivesTheDefaults) {
  // A 160 KB file that once ended the program at every start.
  const std::string deep = R"({"junk":)" + nested_arrays(80'000) + R"(,"theme":"dark"})";
  // The whole file is unreadable, so every setting takes its default. The theme beside the deep
  // junk is not kept either.
  EXPECT_EQ(settings::parse_settings(deep), settings::Settings{});
  // 60 arrays plus the outer object make 61 levels, within 64, so the theme is read.
  const std::string shallow = R"({"junk":)" + nested_arrays(60) + R"(,"theme":"dark"})";
  EXPECT_EQ(settings::parse_settings(shallow).theme, "dark");
}

class DeepCall : public ::testing::Test, protected testing::FakeApp {};

TEST_F(DeepCall, ArgumentsDeeperThanTheLimitAreRefusedWithAClearText) {
  struct Case {
    std::string name;
    std::string call;
    std::optional<std::string> error;
  };
  // Places extra at args.extra, two levels below the top of the call.
  auto get_settings_with = [](const std::string& extra) {
    return R"({"command":"get_settings","args":{"extra":)" + extra + "}}";
  };
  // The zero-byte case passes length 31 so the string keeps the zero and the four letters after
  // it. {"command":"get_settings"} alone is 26 characters.
  const Case cases[] = {
      // The call object and its args take two of the 64 levels.
      {"shallow", get_settings_with(nested_arrays(62)), std::nullopt},
      {"one past", get_settings_with(nested_arrays(63)), "call refused: JSON nested more than 64 levels deep"},
      {"ten thousand", get_settings_with(nested_arrays(10'000)), "call refused: JSON nested more than 64 levels deep"},
      {"in an id", R"({"command":"delete_note","args":{"id":)" + nested_objects(100'000) + "}}",
       "call refused: JSON nested more than 64 levels deep"},
      {"not an object", R"("list_notes")", "a call needs a command name"},
      {"no command", R"({"args":{}})", "a call needs a command name"},
      {"text after a zero byte", std::string("{\"command\":\"get_settings\"}\0junk", 31), "call refused: invalid JSON"},
  };
  // A call either answers or fails, and each failure must carry its listed text exactly.
  for (const auto& c : cases) {
    auto answer = answer_call(app, c.call);
    ASSERT_EQ(bool(answer), !c.error) << c.name;
    if (c.error) {
      EXPECT_EQ(answer.error(), *c.error) << c.name;
    }
  }
  // After all the refusals, a plain call still answers, with the theme system.
  auto settings = answer_call(app, R"({"command":"get_settings"})");
  ASSERT_TRUE(settings);
  EXPECT_EQ(Json::parse(*settings)["theme"], "system");
}

}  // namespace
}  // namespace dp
