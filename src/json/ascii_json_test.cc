/*
 * Checks that write_ascii_json produces the expected ASCII text and that the result parses to the
 * same JSON as the input. It also checks how the output is split into pieces.
 */
#include "json/ascii_json.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zd {
namespace {

TEST(AsciiJson, EscapesEveryCharacterOutsideAscii) {
  const struct {
    std::string text;
    std::string ascii;
  } cases[] = {
      {R"({"a":"plain \"quoted\" \\ text"})", R"({"a":"plain \"quoted\" \\ text"})"},
      {"[\"\u00fc\"]", R"(["\u00fc"])"},
      {"[\"\u20ac 1\",\"\u00e9\u00e8\"]", R"(["\u20ac 1","\u00e9\u00e8"])"},
      {"[\"\U0001F600\"]", R"(["\ud83d\ude00"])"},
      {"{\"\u540d\":\"\u2028\"}", R"({"\u540d":"\u2028"})"},
      {"[\"a\xff" "b\"]", R"(["a\ufffdb"])"},
  };
  for (const auto& c : cases) {
    std::string ascii;
    write_ascii_json(c.text, [&ascii](std::string_view piece) { ascii += piece; });
    EXPECT_EQ(ascii, c.ascii) << c.text;
    // The input with a raw 0xFF byte is not valid UTF-8, so nlohmann::json would refuse it and
    // there is nothing to compare.
    if (c.text.find('\xff') == std::string::npos) {
      EXPECT_EQ(nlohmann::json::parse(ascii), nlohmann::json::parse(c.text));
    }
  }
}

// Long runs come as they are between the escapes; short ones are gathered with them.
TEST(AsciiJson, HandsOverLongRunsApart) {
  const std::string run(300, 'a');
  const std::string text = "[\"" + run + "\u00fc" + run + "\"]";
  std::vector<std::string> pieces;
  write_ascii_json(text, [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
  // Each 302-byte ASCII run is at least kGatheredRun long and passes through as one view; the
  // escape between the runs is gathered and emitted alone.
  EXPECT_EQ(pieces, (std::vector<std::string>{"[\"" + run, "\\u00fc", run + "\"]"}));
}

}  // namespace
}  // namespace zd
