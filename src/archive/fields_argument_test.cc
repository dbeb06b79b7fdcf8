/*
 * Checks read_fields_argument through outcome, which flattens a result into `key=value;` text or
 * the error message, so that success and failure compare as one string.
 */
#include "archive/fields_argument.h"

#include <gtest/gtest.h>

namespace zd::archive {
namespace {

std::string outcome(std::string_view argument) {
  auto fields = read_fields_argument(nlohmann::json::parse(argument));
  if (!fields) return fields.error();
  std::string text;
  for (const MetaField& field : *fields) text += field.key + "=" + field.value + ";";
  return text;
}

TEST(FieldsArgument, ReadsObjectsAndPairsInOrder) {
  EXPECT_EQ(outcome("[]"), "");
  // The first object lists value before key and carries an extra non-string member, which is
  // ignored; empty texts are accepted.
  EXPECT_EQ(outcome(R"([{"value":"1","key":"b","note":[null]},["a","2"],{"key":"","value":""}])"), "b=1;a=2;=;");
}

// Each case pins only the first error: {"key":1,"value":null} names the key's type because key
// sorts before value, and ["k"] is refused as a string rather than as a short array.
TEST(FieldsArgument, RefusesWithTheReadersMessage) {
  const struct {
    std::string_view argument;
    std::string_view error;
  } cases[] = {
      {"null", "invalid type: null, expected a sequence"},
      {R"({"key":"a","value":"b"})", "invalid type: map, expected a sequence"},
      {R"("x")", "invalid type: string \"x\", expected a sequence"},
      {R"([5])", "invalid type: integer `5`, expected struct MetaField"},
      {R"(["k"])", "invalid type: string \"k\", expected struct MetaField"},
      {R"([{"key":"a"}])", "missing field `value`"},
      {R"([{"value":"a"}])", "missing field `key`"},
      {R"([{"key":1,"value":null}])", "invalid type: integer `1`, expected a string"},
      {R"([{"key":"a","value":null}])", "invalid type: null, expected a string"},
      {R"([[]])", "invalid length 0, expected struct MetaField with 2 elements"},
      {R"([["a"]])", "invalid length 1, expected struct MetaField with 2 elements"},
      {R"([["a","b","c"]])", "invalid length 3, expected fewer elements in array"},
      {R"([["a",2.5]])", "invalid type: floating point `2.5`, expected a string"},
      {R"([["a","b"],true])", "invalid type: boolean `true`, expected struct MetaField"},
  };
  // Streaming the argument names the case that failed.
  for (const auto& c : cases) EXPECT_EQ(outcome(c.argument), c.error) << c.argument;
}

}  // namespace
}  // namespace zd::archive
