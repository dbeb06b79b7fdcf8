/*
 * Checks that locations.json round-trips through its pretty layout and that absent keys, array
 * forms and unknown keys are read. Broken text must give the reader's exact message, and a load
 * may fall back to defaults only when no regular file exists.
 */
#include "archive/locations.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"

namespace zd::archive {
namespace {

// Kept byte for byte as serialize_locations writes it, so the round trip compares whole texts. The
// second location leaves out volumeName, as the writer does when there is none.
constexpr std::string_view kPretty = R"({
  "version": 3,
  "scanIntervalHours": 12,
  "locations": [
    {
      "id": "l1",
      "label": "Backup \"B\"",
      "path": "/media/u/Backup Drive/Archive",
      "volumeName": "Backup Drive",
      "addedAt": "2026-01-01T00:00:00.000Z"
    },
    {
      "id": "l2",
      "label": "Ärger",
      "path": "/srv/a",
      "addedAt": "2026-01-02T00:00:00.000Z"
    }
  ]
})";

TEST(Locations, ReadAndWriteThePrettyLayout) {
  const auto file = parse_locations(kPretty);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file->version, 3);
  EXPECT_EQ(file->scan_interval_hours, 12u);
  ASSERT_EQ(file->locations.size(), 2u);
  EXPECT_EQ(file->locations[0].volume_name, "Backup Drive");
  EXPECT_EQ(file->locations[1].volume_name, std::nullopt);
  EXPECT_EQ(serialize_locations(*file), kPretty);
  EXPECT_EQ(serialize_locations(LocationFile{}),
            "{\n  \"version\": 1,\n  \"scanIntervalHours\": 6,\n  \"locations\": []\n}");
}

TEST(Locations, DefaultsArraysAndUnknownKeys) {
  EXPECT_EQ(parse_locations("{}"), LocationFile{});
  // An empty array leaves every field at its default, as an empty object does.
  EXPECT_EQ(parse_locations("[]"), LocationFile{});
  // Fields given by position: version, interval, then locations, each location an array of its
  // five values with null for the volume name.
  const auto short_array = parse_locations(R"([2, 24, [["i", "l", "/p", null, "t"]]])");
  ASSERT_TRUE(short_array) << short_array.error();
  EXPECT_EQ(short_array->scan_interval_hours, 24u);
  EXPECT_EQ(short_array->locations[0].path, "/p");
  // Unknown keys are skipped at both levels and need not come last.
  const auto unknown =
      parse_locations(R"({"theme":"dark","locations":[{"id":"i","label":"l","path":"/p","addedAt":"t","x":1,)"
                      R"("volumeName":null}]})");
  ASSERT_TRUE(unknown) << unknown.error();
  EXPECT_EQ(unknown->locations[0].volume_name, std::nullopt);
}

TEST(Locations, RefuseBrokenFiles) {
  // Each message ends with the line and column the reader had reached.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"locations":[{"id":"i","label":"l","path":"/p"}]})", "missing field `addedAt` at line 1 column 48"},
      {R"({"version":256})", "invalid value: integer `256`, expected u8 at line 1 column 14"},
      {R"({"scanIntervalHours":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 23"},
      {R"({"scanIntervalHours":1.5})", "invalid type: floating point `1.5`, expected u32 at line 1 column 24"},
      {R"({"version":1,"version":1})", "duplicate field `version` at line 1 column 22"},
      {R"({"locations":{}})", "invalid type: map, expected a sequence at line 1 column 13"},
  };
  for (const auto& [text, error] : cases) {
    const auto file = parse_locations(text);
    ASSERT_FALSE(file) << text;
    EXPECT_EQ(file.error(), error) << text;
  }
}

TEST(Locations, LoadTakesOnlyARegularFile) {
  testing::TempDir dir;
  // A folder by the file's name is not a regular file, so the load answers the defaults instead of
  // an error.
  std::filesystem::create_directories(dir / "locations.json");
  EXPECT_EQ(load_locations(dir.path()), LocationFile{});

  testing::TempDir other;
  LocationFile file;
  file.scan_interval_hours = 2;
  // The save makes the missing folder `made` itself.
  ASSERT_TRUE(save_locations(other / "made", file));
  EXPECT_EQ(load_locations(other / "made"), file);
  // Invalid UTF-8 inside an existing file is an error, never the defaults.
  testing::write_file(other / "made" / "locations.json", "{\"x\":\"\xFF\"}");
  EXPECT_EQ(load_locations(other / "made").error(), "stream did not contain valid UTF-8");
}

}  // namespace
}  // namespace zd::archive
