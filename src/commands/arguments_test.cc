/*
 * Checks the argument readers against exact error texts, so any change in the wrapper or in a
 * detail's wording shows up here. Each test builds CommandArgs from a command name and a local
 * json value. error_of flattens a result into its error text, so successes and failures can be
 * compared as strings. The cases cover the u32 range edges, null versus missing for required and
 * optional readers, strict numbers and booleans, lists of text and bytes, custom fields, and
 * arguments that are not objects.
 */
#include "commands/arguments.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

using nlohmann::json;

// An unexpected success compares as "(no error)", so the failing assertion prints a readable
// mismatch instead of throwing.
std::string error_of(const auto& result) { return result ? std::string("(no error)") : result.error(); }

TEST(Arguments, ErrorTextNamesKeyCommandAndDetail) {
  const json values = json::object();
  // A missing key names the key and command twice, once in the wrapper and once in the detail.
  EXPECT_EQ(error_of(read_u32({"set_scan_interval", values}, "hours")),
            "invalid args `hours` for command `set_scan_interval`: command set_scan_interval missing required key hours");
}

// An empty detail marks a value that must be accepted. Any other detail is the exact text expected
// after the wrapper.
struct U32Case {
  json value;
  std::string detail;  // empty: accepted
};

TEST(Arguments, U32AcceptsOnlyIntegersInRange) {
  // 0 and 4294967295 sit on the accepted edges, while -1 and 4294967296 fail as invalid values.
  // The string "6", the float 6.0, null and true fail as invalid types, even though 6.0 holds a
  // whole number.
  const std::vector<U32Case> cases = {
      {0, ""},
      {4294967295ULL, ""},
      {"6", "invalid type: string \"6\", expected u32"},
      {6.0, "invalid type: floating point `6.0`, expected u32"},
      {-1, "invalid value: integer `-1`, expected u32"},
      {4294967296ULL, "invalid value: integer `4294967296`, expected u32"},
      {nullptr, "invalid type: null, expected u32"},
      {true, "invalid type: boolean `true`, expected u32"},
  };
  for (const U32Case& c : cases) {
    const json values = {{"hours", c.value}};
    auto hours = read_u32({"set_scan_interval", values}, "hours");
    if (c.detail.empty()) {
      ASSERT_TRUE(hours) << c.value.dump();
      // Accepted cases compare through a uint64 read of the same JSON value, so the result matches
      // what was sent.
      EXPECT_EQ(*hours, c.value.get<std::uint64_t>());
    } else {
      EXPECT_EQ(error_of(hours), "invalid args `hours` for command `set_scan_interval`: " + c.detail) << c.value.dump();
    }
  }
}

TEST(Arguments, RequiredTextRefusesNullAndOtherTypes) {
  // A null required text is a type error, not a missing key, while the string title reads back
  // unchanged.
  const json values = {{"assetId", nullptr}, {"name", 5}, {"title", "Tide"}};
  const CommandArgs args{"update_archive_asset_meta", values};
  EXPECT_EQ(error_of(read_text(args, "assetId")),
            "invalid args `assetId` for command `update_archive_asset_meta`: invalid type: null, expected a string");
  EXPECT_EQ(error_of(read_text(args, "name")),
            "invalid args `name` for command `update_archive_asset_meta`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(read_text(args, "title").value(), "Tide");
}

TEST(Arguments, OptionalReadersTakeMissingAndNullAsAbsent) {
  // A null collectionId and an absent archiveId both read as none. Integer 12 is accepted as the
  // number 12.0. An optional reader still refuses the wrong type, as libraryId 7 shows.
  const json values = {{"collectionId", nullptr}, {"width", 640}, {"durationSeconds", 12}, {"libraryId", 7}};
  const CommandArgs args{"seal_media_file", values};
  EXPECT_EQ(read_optional_text(args, "collectionId").value(), std::nullopt);
  EXPECT_EQ(read_optional_text(args, "archiveId").value(), std::nullopt);
  EXPECT_EQ(read_optional_u32(args, "height").value(), std::nullopt);
  EXPECT_EQ(read_optional_u32(args, "width").value(), 640u);
  EXPECT_EQ(read_optional_number(args, "durationSeconds").value(), 12.0);
  EXPECT_EQ(error_of(read_optional_text(args, "libraryId")),
            "invalid args `libraryId` for command `seal_media_file`: invalid type: integer `7`, expected a string");
}

TEST(Arguments, NumberAndBoolean) {
  // The string "1.5" is not a number and 1 is not a boolean. The absent key other gives the
  // missing-key text.
  const json values = {{"durationSeconds", "1.5"}, {"merge", 1}, {"clear", false}};
  const CommandArgs args{"x", values};
  EXPECT_EQ(error_of(read_optional_number(args, "durationSeconds")),
            "invalid args `durationSeconds` for command `x`: invalid type: string \"1.5\", expected f64");
  EXPECT_EQ(error_of(read_bool(args, "merge")), "invalid args `merge` for command `x`: invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(read_bool(args, "clear").value(), false);
  EXPECT_EQ(error_of(read_bool(args, "other")), "invalid args `other` for command `x`: command x missing required key other");
}

TEST(Arguments, Lists) {
  // Each list key tests one case: a good list, an empty list, a mixed list, a non-list, a list of
  // bytes, a byte out of range, a text byte and a null list.
  const json values = {{"assetIds", json::array({"a", "b"})},
                       {"empty", json::array()},
                       {"mixed", json::array({"a", 2})},
                       {"notList", "a"},
                       {"bytes", json::array({0, 37, 255})},
                       {"bigByte", json::array({1, 256})},
                       {"textByte", json::array({"1"})},
                       {"nullList", nullptr}};
  const CommandArgs args{"move_assets", values};
  EXPECT_EQ(read_text_list(args, "assetIds").value(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(read_text_list(args, "empty").value().empty());
  EXPECT_EQ(error_of(read_text_list(args, "mixed")),
            "invalid args `mixed` for command `move_assets`: invalid type: integer `2`, expected a string");
  EXPECT_EQ(error_of(read_text_list(args, "notList")),
            "invalid args `notList` for command `move_assets`: invalid type: string \"a\", expected a sequence");
  // A null list is a type error, because read_text_list is a required reader.
  EXPECT_EQ(error_of(read_text_list(args, "nullList")),
            "invalid args `nullList` for command `move_assets`: invalid type: null, expected a sequence");
  EXPECT_EQ(read_byte_list(args, "bytes").value(), (std::vector<std::uint8_t>{0, 37, 255}));
  EXPECT_EQ(error_of(read_byte_list(args, "bigByte")),
            "invalid args `bigByte` for command `move_assets`: invalid value: integer `256`, expected u8");
  EXPECT_EQ(error_of(read_byte_list(args, "textByte")),
            "invalid args `textByte` for command `move_assets`: invalid type: string \"1\", expected u8");
}

TEST(Arguments, Fields) {
  // A single field with a string value reads back. An empty list, null, a numeric value and a
  // missing key each test one way to fail or succeed.
  const json values = {{"fields", json::array({{{"key", "Lens"}, {"value", "35mm"}}})},
                       {"empty", json::array()},
                       {"null", nullptr},
                       {"badValue", json::array({{{"key", "Lens"}, {"value", 35}}})}};
  const CommandArgs args{"update_archive", values};
  const auto fields = read_fields(args, "fields").value();
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].key, "Lens");
  EXPECT_EQ(fields[0].value, "35mm");
  EXPECT_TRUE(read_fields(args, "empty").value().empty());
  EXPECT_EQ(error_of(read_fields(args, "null")),
            "invalid args `null` for command `update_archive`: invalid type: null, expected a sequence");
  EXPECT_EQ(error_of(read_fields(args, "badValue")),
            "invalid args `badValue` for command `update_archive`: invalid type: integer `35`, expected a string");
  EXPECT_EQ(error_of(read_fields(args, "missing")),
            "invalid args `missing` for command `update_archive`: command update_archive missing required key missing");
}

TEST(Arguments, ArgumentsThatAreNotAnObjectHaveNoKeys) {
  // An array, a string and null each behave as an object with no keys: the required read is
  // missing and the optional read is none.
  for (const json& values : {json::array({1}), json("hours"), json(nullptr)}) {
    const CommandArgs args{"set_scan_interval", values};
    EXPECT_EQ(error_of(read_u32(args, "hours")),
              "invalid args `hours` for command `set_scan_interval`: command set_scan_interval missing required key hours");
    EXPECT_EQ(read_optional_text(args, "archiveId").value(), std::nullopt);
  }
}

}  // namespace
}  // namespace zd
