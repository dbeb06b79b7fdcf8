/*
 * Checks the writer's output byte for byte: both layouts of one nested sample, the same sample
 * drained in pieces, string escaping including invalid UTF-8, and the text of doubles and extreme
 * integers.
 */
#include "json/json_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace zd::json {
namespace {

// An array with a scalar and two empty containers, then an object holding a null and a boolean, so
// that commas, indents and empty containers all show.
void write_sample(JsonWriter& writer) {
  writer.begin_object();
  writer.key("a");
  writer.begin_array();
  writer.integer(-1);
  writer.begin_object();
  writer.end_object();
  writer.begin_array();
  writer.end_array();
  writer.end_array();
  writer.key("b");
  writer.begin_object();
  writer.key("c");
  writer.null();
  writer.key("d");
  writer.boolean(true);
  writer.end_object();
  writer.end_object();
}

TEST(JsonWriter, PrettyAndCompactLayouts) {
  JsonWriter pretty(Layout::kPretty);
  write_sample(pretty);
  EXPECT_EQ(pretty.text(), "{\n  \"a\": [\n    -1,\n    {},\n    []\n  ],\n  \"b\": {\n    \"c\": null,\n    \"d\": true\n  }\n}");
  JsonWriter compact;
  write_sample(compact);
  EXPECT_EQ(compact.text(), R"({"a":[-1,{},[]],"b":{"c":null,"d":true}})");
}

// Drained in pieces the text is the same, cut only between values, and nothing is kept after flush().
TEST(JsonWriter, DrainedTextIsTheSameInPieces) {
  for (const Layout layout : {Layout::kPretty, Layout::kCompact}) {
    JsonWriter whole(layout);
    write_sample(whole);
    // A piece size of 1 flushes before every key and value after the first. 1000 exceeds the whole
    // text, so its only piece comes from flush().
    for (const std::size_t piece_bytes : {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
      std::vector<std::string> pieces;
      JsonWriter drained(layout);
      drained.drain_into([&](std::string_view piece) { pieces.emplace_back(piece); }, piece_bytes);
      write_sample(drained);
      drained.flush();
      std::string joined;
      for (const std::string& piece : pieces) joined += piece;
      EXPECT_EQ(joined, whole.text()) << piece_bytes;
      EXPECT_EQ(pieces.size() > 1, piece_bytes < whole.text().size()) << piece_bytes;
      EXPECT_TRUE(drained.text().empty());
    }
  }
}

// 0x7F and U+2028 pass through unescaped. The invalid bytes \xFF\xC3 before the newline become two
// U+FFFD, and the cut-off \xE2\x82 at the end becomes one.
TEST(JsonWriter, EscapesOnlyQuoteBackslashAndControlCharacters) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"", R"("")"},
      {"plain / text", R"("plain / text")"},
      {"\"\\", R"("\"\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x80\xA8", "\"caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x80\xA8\""},
      {"bad \xFF\xC3\n\xE2\x82", "\"bad \xEF\xBF\xBD\xEF\xBF\xBD\\n\xEF\xBF\xBD\""},
      // Longer than one scan step, with the special byte at the end of a step and beyond it.
      {std::string(15, 'x') + "\"" + std::string(20, 'y') + "\n", "\"" + std::string(15, 'x') + "\\\"" +
                                                                     std::string(20, 'y') + "\\n\""},
  };
  for (const auto& c : cases) {
    JsonWriter writer;
    writer.string(c.text);
    EXPECT_EQ(writer.text(), c.json);
  }
}

// Whole doubles keep a ".0". 1e-5 and 1e15 are written out in full, while 1e-6 and 1e16 get an
// exponent.
TEST(JsonWriter, NumbersInTheirShortestForm) {
  const struct {
    double value;
    std::string_view text;
  } doubles[] = {
      {0.0, "0.0"},        {-0.0, "-0.0"},       {3.0, "3.0"},         {12.5, "12.5"},
      {0.001, "0.001"},    {1e-5, "0.00001"},  {1e-6, "1e-6"},       {1.5e-7, "1.5e-7"},   {1e15, "1000000000000000.0"},
      {1e16, "1e16"},      {1.25e17, "1.25e17"}, {123456.789, "123456.789"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
  };
  for (const auto& c : doubles) {
    JsonWriter writer;
    writer.number(c.value);
    EXPECT_EQ(writer.text(), c.text);
  }
  // The extremes of both integer types, each 20 characters long, must come out whole.
  JsonWriter writer;
  writer.begin_array();
  writer.integer(std::numeric_limits<std::int64_t>::min());
  writer.unsigned_integer(std::numeric_limits<std::uint64_t>::max());
  writer.end_array();
  EXPECT_EQ(writer.text(), "[-9223372036854775808,18446744073709551615]");
}

}  // namespace
}  // namespace zd::json
