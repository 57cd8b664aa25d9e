#include <gtest/gtest.h>

#include "base/json.h"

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

}  // namespace
}  // namespace dp
