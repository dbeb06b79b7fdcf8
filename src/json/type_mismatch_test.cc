/*
 * Table-driven checks of the mismatch wording. Every FoundValue kind goes through describe_found,
 * integer_mismatch is tried at and just past each type's bounds, and values parsed by
 * nlohmann::json are routed through found_value_of.
 */
#include "json/type_mismatch.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "json/nlohmann_found_value.h"

namespace zd::json {
namespace {

TEST(TypeMismatch, WordsEachKindOfFoundValue) {
  const struct {
    FoundValue found;
    std::string_view text;
  } cases[] = {
      {FoundValue::null(), "null"},
      {FoundValue::of_bool(true), "boolean `true`"},
      {FoundValue::of_bool(false), "boolean `false`"},
      {FoundValue::of_unsigned(18446744073709551615u), "integer `18446744073709551615`"},
      {FoundValue::of_signed(-9223372036854775807 - 1), "integer `-9223372036854775808`"},
      {FoundValue::of_float(1.5), "floating point `1.5`"},
      {FoundValue::of_float(3.0), "floating point `3.0`"},
      {FoundValue::of_float(-0.0), "floating point `-0.0`"},
      {FoundValue::of_float(1e20), "floating point `1e20`"},
      {FoundValue::of_float(18446744073709551616.0), "floating point `1.8446744073709552e19`"},
      {FoundValue::of_float(0.00012), "floating point `0.00012`"},
      {FoundValue::of_float(1.5e-7), "floating point `1.5e-7`"},
      {FoundValue::of_string("6"), "string \"6\""},
      {FoundValue::of_string("a\"b\\c\n\t\x01\x7f"), R"(string "a\"b\\c\n\t\u{1}\u{7f}")"},
      {FoundValue::of_string("caf\xC3\xA9 \xC2\xA0/"), "string \"caf\xC3\xA9 \\u{a0}/\""},
      {FoundValue::sequence(), "sequence"},
      {FoundValue::map(), "map"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_found(c.found), c.text);
}

TEST(TypeMismatch, WordsTypeAndRangeErrors) {
  // invalid_type_text takes any expected name: an integer type's name or one of the expected::
  // words.
  EXPECT_EQ(invalid_type_text(FoundValue::of_string("6"), kU32.name), "invalid type: string \"6\", expected u32");
  EXPECT_EQ(invalid_type_text(FoundValue::null(), expected::kString), "invalid type: null, expected a string");

  const struct {
    FoundValue found;
    IntegerType type;
    std::optional<std::string> text;
  } cases[] = {
      {FoundValue::of_unsigned(255), kU8, std::nullopt},
      {FoundValue::of_unsigned(256), kU8, "invalid value: integer `256`, expected u8"},
      {FoundValue::of_signed(-1), kU32, "invalid value: integer `-1`, expected u32"},
      {FoundValue::of_unsigned(4294967296), kU32, "invalid value: integer `4294967296`, expected u32"},
      {FoundValue::of_unsigned(std::numeric_limits<std::uint64_t>::max()), kU64, std::nullopt},
      {FoundValue::of_signed(-2147483648), kI32, std::nullopt},
      {FoundValue::of_signed(-2147483649), kI32, "invalid value: integer `-2147483649`, expected i32"},
      {FoundValue::of_unsigned(2147483648), kI32, "invalid value: integer `2147483648`, expected i32"},
      {FoundValue::of_float(2.0), kU8, "invalid type: floating point `2.0`, expected u8"},
      {FoundValue::of_bool(true), kI32, "invalid type: boolean `true`, expected i32"},
  };
  // The pairs straddle each bound: 255 and 256 for u8, -1 and 2^32 for u32, the i32 minimum and
  // one below it, and 2^31 just above the i32 maximum.
  for (const auto& c : cases) EXPECT_EQ(integer_mismatch(c.found, c.type), c.text);
}

TEST(TypeMismatch, DescribesParsedRequestValues) {
  // -1 comes out signed and 7 unsigned, and 1.0 keeps its float kind, so it prints with ".0".
  const auto request = nlohmann::json::parse(R"({"a":"6","b":-1,"c":7,"d":1.0,"e":null,"f":[1],"g":{},"h":false})");
  EXPECT_EQ(describe_found(found_value_of(request["a"])), "string \"6\"");
  EXPECT_EQ(describe_found(found_value_of(request["b"])), "integer `-1`");
  EXPECT_EQ(describe_found(found_value_of(request["c"])), "integer `7`");
  EXPECT_EQ(describe_found(found_value_of(request["d"])), "floating point `1.0`");
  EXPECT_EQ(describe_found(found_value_of(request["e"])), "null");
  EXPECT_EQ(describe_found(found_value_of(request["f"])), "sequence");
  EXPECT_EQ(describe_found(found_value_of(request["g"])), "map");
  EXPECT_EQ(describe_found(found_value_of(request["h"])), "boolean `false`");
}

}  // namespace
}  // namespace zd::json
