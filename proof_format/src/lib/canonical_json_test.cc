/*
 * Checks canonical_json on values parsed by parse_json: byte-order key sorting, the escape set,
 * the integer bounds, replacement of bytes that are not UTF-8, refusal of every non-integer, and
 * parse_json's nesting limit.
 */
#include "proof_format/src/lib/canonical_json.h"

#include <gtest/gtest.h>

#include "proof_format/src/lib/json_parse.h"

namespace proof_format {
namespace {

std::optional<nlohmann::json> parse(std::string_view text) {
  // Views the text's bytes as unsigned for parse_json.
  return parse_json({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

TEST(CanonicalJson, EncodesParsedValues) {
  const struct {
    std::string_view input;
    std::string_view canonical;
  } cases[] = {
      {R"( { "b" : [ 1 , true , null ] , "a" : false } )", R"({"a":false,"b":[1,true,null]})"},
      {R"({"a":1,"B":2,"ab":3,"":4})", R"({"":4,"B":2,"a":1,"ab":3})"},  // byte order, a prefix first
      {R"({"é":1,"z":2})", R"({"z":2,"é":1})"},                          // UTF-8 bytes compare unsigned
      {R"(["tab\there","\u001f","a/b","\u007f","q\"b\\s","\b\f\n\r","\u0001"])",
       "[\"tab\\there\",\"\\u001f\",\"a/b\",\"\x7f\",\"q\\\"b\\\\s\",\"\\b\\f\\n\\r\",\"\\u0001\"]"},
      {R"("\u00e9\ud83d\ude00")", "\"\xc3\xa9\xf0\x9f\x98\x80\""},  // every other character as itself
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-0", "0"},
      {"[]", "[]"},
      {"{}", "{}"},
  };
  // Each input must parse, and its canonical text must match exactly; "-0" comes out as "0".
  for (const auto& test : cases) {
    const auto value = parse(test.input);
    ASSERT_TRUE(value) << test.input;
    EXPECT_EQ(canonical_json(*value), test.canonical) << test.input;
  }
}

TEST(CanonicalJson, WritesBytesThatAreNotUtf8AsReplacementCharacters) {
  // "\xe9" alone and the truncated "\xe2\x82" each become one U+FFFD. The complete euro sign stays
  // raw, while the tab is escaped.
  const nlohmann::json value = {{"k\xff", "caf\xe9 \xe2\x82"}, {"ok", "\xe2\x82\xac\t"}};
  const auto canonical = canonical_json(value);
  ASSERT_TRUE(canonical);
  EXPECT_EQ(*canonical, "{\"k\uFFFD\":\"caf\uFFFD \uFFFD\",\"ok\":\"\u20ac\\t\"}");
  // The replaced output must parse again.
  EXPECT_TRUE(parse(*canonical));
}

TEST(CanonicalJson, RefusesEveryNonInteger) {
  // The last two lie just outside uint64 and int64, so they still parse but are refused like 2.0.
  for (std::string_view input : {"2.0", "1e3", "[1,{\"a\":0.5}]", "18446744073709551616", "-9223372036854775809"}) {
    const auto value = parse(input);
    ASSERT_TRUE(value) << input;
    EXPECT_EQ(canonical_json(*value), std::unexpected(std::string(kNonIntegerText))) << input;
  }
}

TEST(JsonParse, RefusesNestingDeeperThanTheProofLimit) {
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // Exactly kMaxJsonDepth nested arrays parse; one more level is refused.
  EXPECT_TRUE(parse(nested(kMaxJsonDepth)));
  EXPECT_FALSE(parse(nested(kMaxJsonDepth + 1)));
}

}  // namespace
}  // namespace proof_format
