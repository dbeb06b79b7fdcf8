/*
 * Checks that nested keys come out sorted at every depth, that numbers and string escapes survive
 * exactly, and that the pretty layout indents by two spaces.
 */
#include "json/nlohmann_value_writer.h"

#include <gtest/gtest.h>

namespace zd::json {
namespace {

TEST(NlohmannValueWriter, WritesSortedKeysInBothLayouts) {
  const auto value = nlohmann::json::parse(
      R"({"b":[1,-2,18446744073709551615,2.5,12.0,true,null,"q\"\u0001é"],"a":{"z":{},"B":[]},"é":0})");
  JsonWriter compact;
  write_nlohmann_value(compact, value);
  EXPECT_EQ(compact.text(),
            R"({"a":{"B":[],"z":{}},"b":[1,-2,18446744073709551615,2.5,12.0,true,null,"q\"\u0001é"],"é":0})");

  JsonWriter pretty(Layout::kPretty);
  write_nlohmann_value(pretty, nlohmann::json::parse(R"([{"y":1,"x":"t"}])"));
  EXPECT_EQ(pretty.text(), "[\n  {\n    \"x\": \"t\",\n    \"y\": 1\n  }\n]");
}

}  // namespace
}  // namespace zd::json
