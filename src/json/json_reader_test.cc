/*
 * Tests the strict reader through its public calls: skip_value with finish for well-formedness,
 * UTF-8 flagging and error positions, read_map for repeated keys, and read_number, read_any and
 * read_string for typed reads. Each test runs a table of texts through a fresh reader, so no state
 * carries from one case to the next. Errors are compared as whole messages, position suffix
 * included.
 */
#include "json/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zd::json {
namespace {

using namespace std::string_view_literals;

// Returns the reader's error message, or "(read)" when one value and nothing but white space after
// it were read. finish() runs only after a skip that succeeded, because the reader reads nothing
// past its first error.
std::string skip_error(std::string_view text) {
  JsonReader reader(text);
  auto skipped = reader.skip_value();
  if (skipped) skipped = reader.finish();
  return skipped ? "(read)" : skipped.error();
}

TEST(JsonReader, SkipsAnyWellFormedValue) {
  // The object with "a" given twice still reads: skip_value checks only syntax, and only read_map
  // and read_record refuse a repeated key.
  for (std::string_view text : {"null", " true ", "false", "0", "-0.5e+3", "1E-2", R"("a\"\\\/\b\f\n\r\t\u00e9")",
                                R"({"a":[1,{"b":[]}],"a":{}})", "[[],[[]],{}]", "\t\r\n[ 1 , 2 ]\n"}) {
    EXPECT_EQ(skip_error(text), "(read)") << text;
  }
}

TEST(JsonReader, TellsWhetherAStringPassedOverWasNotUtf8) {
  const struct {
    std::string_view text;
    bool invalid;
  } cases[] = {
      {"[\"a\\u00e9\", \"\xc3\xa9\"]", false},
      {"[\"\xc3\"]", true},
      {"{\"k\":\"\xff\", \"m\":1}", true},
  };
  // The third case sets the flag while skipping still succeeds and reads on past the bad string to
  // the key after it; in the first, an escaped and a raw é alike leave the flag clear.
  for (const auto& [text, invalid] : cases) {
    JsonReader reader(text);
    EXPECT_TRUE(reader.skip_value()) << text;
    EXPECT_EQ(reader.skipped_invalid_utf8(), invalid) << text;
  }
}

TEST(JsonReader, SyntaxErrorsNameTheirPosition) {
  const struct {
    std::string_view text;
    std::string_view error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  ", "EOF while parsing a value at line 1 column 2"},
      {"x", "expected value at line 1 column 1"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"[1,]", "expected value at line 1 column 4"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\"}", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 7"},
      {"-", "invalid number at line 1 column 1"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "invalid number at line 1 column 2"},
      {"1e+", "invalid number at line 1 column 3"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"[\n  1,\n  x\n]", "expected value at line 3 column 3"},
      {"[1]\n\n  ]", "trailing characters at line 3 column 3"},
      // A NUL byte is no part of a JSON text, wherever it stands.
      {"[1]\0garbage"sv, "trailing characters at line 1 column 4"},
      {"\0[1]"sv, "expected value at line 1 column 1"},
      {"[1,\0 2]"sv, "expected value at line 1 column 4"},
      {"{\"a\":\0}"sv, "expected value at line 1 column 6"},
      {"\"a\0b\""sv, "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(skip_error(c.text), c.error) << c.text;
}

// Keys in order are checked against the last alone; a repeat is found however the keys are ordered or spelled.
TEST(JsonReader, AMapRefusesAKeyGivenTwice) {
  const struct {
    std::string_view text;
    std::string_view result;
  } cases[] = {
      {R"({"a":1,"b":2,"c":3})", "a b c"},
      {R"({"c":1,"a":2,"b":3})", "c a b"},
      {R"({"a":1,"b":2,"b":3})", "duplicate field `b` at line 1 column 16"},
      {R"({"b":1,"c":2,"a":3,"c":4})", "duplicate field `c` at line 1 column 22"},
      {R"({"a\u0062":1,"ab":2})", "duplicate field `ab` at line 1 column 17"},
      {R"({"ab":1,"x":2,"a\u0062":3})", "duplicate field `ab` at line 1 column 23"},
      {R"({"\u0061":1,"\u0062":2,"\u0061":3})", "duplicate field `a` at line 1 column 31"},
  };
  for (const auto& [text, result] : cases) {
    JsonReader reader(text);
    std::string keys;
    auto read = reader.read_map([&](std::string_view key) {
      keys.append(keys.empty() ? "" : " ").append(key);
      return reader.skip_value();
    });
    EXPECT_EQ(read ? keys : read.error(), result) << text;
  }
}

// For a number cut short at the end of the text ("-", "1.") read_number reports EOF, where
// skip_value reports an invalid number. A type mismatch on "\"1\"" is placed after the string it
// read (column 3), but on "[1]" at column 0, since the bracket is not consumed.
TEST(JsonReader, NumbersFollowTheirType) {
  const struct {
    std::string_view text;
    std::string_view error;  // empty when the number reads
    double value;
  } cases[] = {
      {"0", "", 0},
      {"-0", "", -0.0},
      {"12.5", "", 12.5},
      {"1e2", "", 100},
      {"0.1", "", 0.1},
      {"-1.5E-3", "", -0.0015},
      {"123456789012345678901234567890", "", 1.2345678901234568e29},
      {"1e-400", "", 0},
      {"0e999999999999", "", 0},
      {"1e-999999999999", "", 0},
      // Too small for a double after leading zeros of the fraction: zero, not out of range.
      {"0.5e-400", "", 0},
      {"-0.0001e-400", "", -0.0},
      {"-", "EOF while parsing a value at line 1 column 1", 0},
      {"1.", "EOF while parsing a value at line 1 column 2", 0},
      {"1.a", "invalid number at line 1 column 3", 0},
      {"1e", "EOF while parsing a value at line 1 column 2", 0},
      {"1e309", "number out of range at line 1 column 5", 0},
      {"100e777777777777777777777777777", "number out of range at line 1 column 14", 0},
      {"\"1\"", "invalid type: string \"1\", expected f64 at line 1 column 3", 0},
      {"[1]", "invalid type: sequence, expected f64 at line 1 column 0", 0},
  };
  for (const auto& c : cases) {
    JsonReader reader(c.text);
    // The -1 sentinel makes a case expecting 0 fail if the read succeeded without storing. signbit
    // is checked as well because EXPECT_EQ counts -0.0 and 0.0 equal.
    double value = -1;
    auto read = reader.read_number(value);
    if (c.error.empty()) {
      ASSERT_TRUE(read) << c.text << ": " << read.error();
      EXPECT_EQ(value, c.value) << c.text;
      EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
    } else {
      EXPECT_EQ(read ? "(read)" : read.error(), c.error) << c.text;
    }
  }
}

// A number is an integer kind only when written without fraction or exponent and within range:
// "12.0", "1e3" and 18446744073709551616, one more than the largest uint64, are floats. Only a
// negative integer is signed.
TEST(JsonReader, ReadsAnyValueAsItsKind) {
  using Kind = FoundValue::Kind;
  const struct {
    std::string_view text;
    Kind kind;
    std::string_view described;
  } cases[] = {
      {"null", Kind::kNull, "null"},
      {" true", Kind::kBoolean, "boolean `true`"},
      {"12", Kind::kUnsigned, "integer `12`"},
      {"-1", Kind::kSigned, "integer `-1`"},
      {"12.0", Kind::kFloat, "floating point `12.0`"},
      {"1e3", Kind::kFloat, "floating point `1000.0`"},
      {"18446744073709551616", Kind::kFloat, "floating point `1.8446744073709552e19`"},
      {R"("a\u0062")", Kind::kString, "string \"ab\""},
      {R"([1,{"a":[]}])", Kind::kSequence, "sequence"},
      {R"({"a":[1]})", Kind::kMap, "map"},
  };
  for (const auto& c : cases) {
    JsonReader reader(c.text);
    FoundValue found;
    std::string text;
    auto read = reader.read_any(found, text);
    ASSERT_TRUE(read) << c.text << ": " << read.error();
    EXPECT_TRUE(reader.finish()) << c.text;
    EXPECT_EQ(found.kind, c.kind) << c.text;
    EXPECT_EQ(describe_found(found), c.described) << c.text;
  }
  for (std::string_view bad : {"", "x", "[1,", "\"abc", "-"}) {
    JsonReader reader(bad);
    FoundValue found;
    std::string text;
    EXPECT_FALSE(reader.read_any(found, text)) << bad;
  }
}

TEST(JsonReader, DecodesStrings) {
  const struct {
    std::string_view text;
    std::string_view value;
  } cases[] = {
      {R"("")", ""},
      {R"("a\"b\\c\/d\b\f\n\r\t")", "a\"b\\c/d\b\f\n\r\t"},
      {R"("\u0000\u00E9\u20ac\ud83d\ude00")", std::string_view("\0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 10)},
      {"\"caf\xC3\xA9 \x7f\"", "caf\xC3\xA9 \x7f"},
      {R"("0123456789abcdef0123456789\n")", "0123456789abcdef0123456789\n"},
  };
  for (const auto& c : cases) {
    JsonReader reader(c.text);
    // Starting from "old" checks that read_string replaces the string rather than appending to it.
    std::string value = "old";
    auto read = reader.read_string(value);
    ASSERT_TRUE(read) << c.text << ": " << read.error();
    EXPECT_EQ(value, c.value);
  }
}

}  // namespace
}  // namespace zd::json
