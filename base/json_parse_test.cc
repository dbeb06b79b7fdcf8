#include "base/json_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace zd {
namespace {

using namespace std::string_literals;

constexpr std::size_t kDepth = 128;

TEST(JsonParse, RefusesNestingDeeperThanTheLimit) {
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parse_json(nested(kDepth), kDepth));
  EXPECT_FALSE(parse_json(nested(kDepth + 1), kDepth));
  EXPECT_FALSE(parse_json(nested(1'000'000), kDepth));
  // Brackets inside texts are not nesting.
  EXPECT_TRUE(parse_json("[\"" + std::string(1000, '[') + "\\\"{\"]", kDepth));
}

TEST(JsonParse, RefusesWhatIsNoPartOfAJsonText) {
  for (const std::string& text : {
           ""s,
           "[1,"s,
           "\xef\xbb\xbf{}"s,
           // nlohmann alone stops at a NUL byte and answers what came before it.
           "[1]\0garbage"s,
           "{}\0"s,
           "\0[1]"s,
           "[1,\0 2]"s,
           "\"a\0b\""s,
           "{\"k\":1}\n\0{\"k\":2}"s,
       }) {
    EXPECT_FALSE(parse_json(text, kDepth)) << testing::PrintToString(text);
  }
  EXPECT_EQ(parse_json(" [1] \n", kDepth), nlohmann::json::array({1}));
  EXPECT_EQ(parse_json("\"\\u0000\"", kDepth), std::string(1, '\0'));  // an escaped NUL is a character like any
}

}  // namespace
}  // namespace zd
