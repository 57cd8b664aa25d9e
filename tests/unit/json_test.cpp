#include <gtest/gtest.h>

#include "base/json.h"
#include "notes/order_file.h"
#include "settings/settings.h"

namespace dp {
namespace {

// The page parses the answer with the engine's JSON reader, so the written
// form must be exactly what the JSON library writes for the same text.
TEST(AppendJsonString, WritesWhatTheJsonLibraryWrites) {
  std::string every_ascii_byte;
  for (int c = 0; c < 0x80; ++c) every_ascii_byte += static_cast<char>(c);
  for (std::string text : {std::string(), std::string("plain"), every_ascii_byte, std::string("\"\\\"\\"),
                           std::string("caf\xc3\xa9 \xe2\x80\xa8 \xf0\x9f\x93\x9d"), std::string("a\0b", 3),
                           std::string("ends with a newline\n"), std::string("\n\n\n")}) {
    std::string out = "x";
    append_json_string(out, text);
    EXPECT_EQ(out, "x" + Json(text).dump()) << Json(text).dump();
    EXPECT_EQ(Json::parse(out.substr(1)).get<std::string>(), text);
  }
}

// The JSON library stops reading at a zero byte: without a check of their
// own, the readers would take the text before it and ignore the rest.
TEST(JsonReading, TextWithAZeroByteIsNoJson) {
  using namespace std::string_literals;
  for (const std::string& text : {"{}\0"s, "[1]\0[2]"s, "{\"theme\":\"dark\"}\0{\"theme\":\"light\"}"s, "\0"s}) {
    auto parsed = parse_json(text);
    ASSERT_FALSE(parsed) << Json(text).dump();
    EXPECT_EQ(parsed.error(), "invalid JSON");
    EXPECT_FALSE(parse_file_json(text)) << Json(text).dump();
  }
  EXPECT_EQ(settings::parse_settings("{\"theme\":\"dark\"}\0 anything"s), settings::Settings{});
  EXPECT_EQ(notes::parse_order("{\"today\":[\"a\"]}\0"s), notes::Order{});
  // Escaped, it is an ordinary character of a string.
  const notes::Order escaped{{"a\0b"s}, {}};
  EXPECT_EQ(notes::parse_order(R"({"today":["a\u0000b"]})"), escaped);
}

}  // namespace
}  // namespace dp
