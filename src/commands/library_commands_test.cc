/*
 * Tests the library commands against catalogues written into the fixture's default archive root.
 * Every refusal leaves index.json byte for byte as it was. Create reuses a library whose name is
 * equal, or else adds one after the highest sortOrder, clamped at the top of the range. Update
 * normalises accent, monogram, description and fields. Delete releases the library's collections,
 * and a later listing makes a fresh Home that owns them all.
 */
#include "commands/library_commands.h"

#include <gtest/gtest.h>

#include <limits>

#include "archive/record_writer.h"
#include "commands/testing/catalogue_files.h"
#include "commands/testing/command_fixture.h"

namespace zd {
namespace {

using nlohmann::json;
using testing::CommandFixture;
using testing::file_bytes;
using testing::read_catalogue;
using testing::sample_catalogue;
using testing::write_catalogue;

// A complete update_library argument object with empty description, accent, monogram and fields,
// so that each case changes only what it tests.
json update_args(std::string library_id, std::string name) {
  return {{"libraryId", library_id}, {"name", name},           {"description", ""}, {"accent", ""},
          {"monogram", ""},          {"fields", json::array()}};
}

class LibraryCommandsTest : public ::testing::Test {
 protected:
  std::filesystem::path root() const { return fixture_.default_archive_root(); }
  // Raw bytes, so a refusal that rewrote the file with equal content would still be caught.
  std::string index_bytes() const { return file_bytes(root() / "index.json"); }

  CommandFixture fixture_;
};

TEST_F(LibraryCommandsTest, RefusalsWriteNothing) {
  // The written bytes are kept to show that no refusal rewrites the index.
  const std::string bytes = write_catalogue(root(), sample_catalogue());
  json no_fields = update_args("lib-home", "Home");
  no_fields.erase("fields");
  json bad_fields = update_args("lib-home", "Home");
  // A field given as a one-element array instead of a key and value; only the error's prefix is
  // checked, after the loop.
  bad_fields["fields"] = json::array({json::array({"only key"})});
  const struct {
    const char* command;
    json args;
    const char* error;
  } cases[] = {
      {"create_library", {{"name", "\u2003"}}, "Name the library."},
      {"create_library", json::object(),
       "invalid args `name` for command `create_library`: command create_library missing required key name"},
      {"update_library", update_args("lib/home", ""), "The library is not in this Archive."},
      {"update_library", update_args(std::string(65, 'l'), "A"), "The library is not in this Archive."},
      {"update_library", update_args("lib-home", "  "), "Name the library."},
      {"update_library", update_args("lib-home", "TRIPS"), "A library with that name already exists."},
      {"update_library", update_args("lib-none", "Fresh"), "The library is not in this Archive."},
      {"update_library", no_fields,
       "invalid args `fields` for command `update_library`: command update_library missing required key fields"},
      {"delete_library", {{"libraryId", "lib-none"}}, "The library is not in this Archive."},
      {"delete_library", {{"libraryId", "lib home"}}, "The library is not in this Archive."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fixture_.call(c.command, c.args).error(), c.error) << c.command << " " << c.args.dump();
    // Checked after every case, so a refusal that wrote part of its change would be caught even
    // when the error text is right.
    EXPECT_EQ(index_bytes(), bytes) << c.command;
  }
  EXPECT_TRUE(fixture_.call("update_library", bad_fields)
                  .error()
                  .starts_with("invalid args `fields` for command `update_library`: "));
}

TEST_F(LibraryCommandsTest, CreateFindsAnEqualNameOrAddsAfterTheHighestSortOrder) {
  auto catalogue = sample_catalogue();
  const std::string bytes = write_catalogue(root(), catalogue);
  // "home" equals "Home", so the existing library comes back and the index stays unchanged.
  EXPECT_EQ(fixture_.call("create_library", {{"name", "home"}}), archive::answer_json(catalogue.libraries[0]));
  EXPECT_EQ(index_bytes(), bytes);

  // Orders -1, 5 and 0 put the highest on the second library rather than the last, so the new one
  // gets 6.
  catalogue.libraries[0].sort_order = -1;
  catalogue.libraries[1].sort_order = 5;
  catalogue.libraries.push_back(testing::sample_library("lib-zero", "Zero", 0));
  write_catalogue(root(), catalogue);
  const json made = json::parse(fixture_.call("create_library", {{"name", " Work \n files "}}).value());
  // The name's surrounding whitespace is trimmed and the inner newline run becomes one space.
  EXPECT_EQ(made["name"], "Work files");
  EXPECT_EQ(made["accent"], "#00D26A");
  EXPECT_EQ(made["sortOrder"], 6);
  EXPECT_EQ(made.size(), 5u);  // id, name, accent, createdAt, sortOrder
  EXPECT_EQ(read_catalogue(root()).libraries.back().id, made["id"]);

  // At INT32_MAX the next order clamps and stays at the maximum instead of wrapping.
  catalogue.libraries[1].sort_order = std::numeric_limits<std::int32_t>::max();
  write_catalogue(root(), catalogue);
  EXPECT_EQ(json::parse(fixture_.call("create_library", {{"name", "Last"}}).value())["sortOrder"],
            std::numeric_limits<std::int32_t>::max());
}

TEST_F(LibraryCommandsTest, TheDefaultCatalogueGivesTheSecondLibrarySortOrderOne) {
  // The default catalogue's libraries top out at sortOrder 0, so the new one gets 1.
  EXPECT_EQ(json::parse(fixture_.call("create_library", {{"name", "Work"}}).value())["sortOrder"], 1);
}

TEST_F(LibraryCommandsTest, UpdateNormalisesEveryField) {
  write_catalogue(root(), sample_catalogue());
  const struct {
    const char* accent;
    const char* monogram;
    json expected_accent;
    json expected_monogram;
  } cases[] = {
      {"", "ab cd", "#00D26A", "AB"},     {" #a1b2c3 ", "x", "#A1B2C3", "X"},  {"red", "", "#00D26A", nullptr},
      {"#FFF", "--", "#00D26A", nullptr}, {"#00d26a", "ßx", "#00D26A", "SSX"},
  };
  for (const auto& c : cases) {
    json args = update_args("lib-trips", "trips");  // its own name in another case
    args["accent"] = c.accent;
    args["monogram"] = c.monogram;
    // A whitespace-only description must leave no description key in the answer.
    args["description"] = " \t ";
    const json answer = json::parse(fixture_.call("update_library", args).value());
    EXPECT_EQ(answer["name"], "trips");
    EXPECT_EQ(answer["accent"], c.expected_accent) << c.accent;
    // A monogram that normalises to nothing leaves no monogram key, compared here as null.
    EXPECT_EQ(answer.contains("monogram") ? answer["monogram"] : json(nullptr), c.expected_monogram) << c.monogram;
    EXPECT_FALSE(answer.contains("description"));
    // sortOrder and createdAt are not arguments, so an update keeps them.
    EXPECT_EQ(answer["sortOrder"], 1);
    EXPECT_EQ(answer["createdAt"], "2026-01-01T00:00:00.000Z");
  }
  json args = update_args("lib-trips", "Trips");
  args["fields"] = json::array({{{"key", "Owner"}, {"value", "Ana"}}});
  // One key and value pair is stored.
  ASSERT_TRUE(fixture_.call("update_library", args));
  EXPECT_EQ(read_catalogue(root()).libraries[1].fields.size(), 1u);
  // Sending an empty array clears the stored fields, and the answer then has no fields key.
  args["fields"] = json::array();
  EXPECT_EQ(
      fixture_.call("update_library", args).value(),
      R"({"id":"lib-trips","name":"Trips","accent":"#00D26A","createdAt":"2026-01-01T00:00:00.000Z","sortOrder":1})");
  EXPECT_TRUE(read_catalogue(root()).libraries[1].fields.empty());
}

TEST_F(LibraryCommandsTest, DeletedLibrariesLeaveTheirCollectionsToHome) {
  write_catalogue(root(), sample_catalogue());
  // A successful delete answers null.
  ASSERT_EQ(fixture_.call("delete_library", {{"libraryId", "lib-trips"}}), "null");
  auto saved = read_catalogue(root());
  ASSERT_EQ(saved.libraries.size(), 1u);
  // The second collection belonged to lib-trips and now has no library id; the first keeps
  // lib-home.
  EXPECT_FALSE(saved.collections[1].library_id);
  EXPECT_EQ(saved.collections[0].library_id, "lib-home");

  // "Home" itself may go: the next load makes a new one that owns every collection.
  ASSERT_EQ(fixture_.call("delete_library", {{"libraryId", "lib-home"}}), "null");
  EXPECT_TRUE(read_catalogue(root()).libraries.empty());
  // The listing runs the next load, which makes a fresh Home with a new id.
  const json listing = json::parse(fixture_.call("list_local_archive").value());
  ASSERT_EQ(listing["libraries"].size(), 1u);
  EXPECT_EQ(listing["libraries"][0]["name"], "Home");
  EXPECT_NE(listing["libraries"][0]["id"], "lib-home");
  // Every collection, including the one left without a library, now points at the new Home.
  for (const json& collection : listing["collections"])
    EXPECT_EQ(collection["libraryId"], listing["libraries"][0]["id"]);
}

}  // namespace
}  // namespace zd
