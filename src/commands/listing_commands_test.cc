#include "commands/listing_commands.h"

#include <gtest/gtest.h>

#include <fstream>

#include "archive/record_writer.h"
#include "commands/testing/catalogue_files.h"
#include "commands/testing/command_fixture.h"

namespace zd {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using testing::CommandFixture;
using testing::file_bytes;
using testing::read_catalogue;

TEST(ListingCommandsTest, AFreshInstallationListsTheDefaultCatalogue) {
  CommandFixture fixture;
  const std::string answer = fixture.call("list_local_archive").value();
  const auto root = fixture.default_archive_root();
  EXPECT_EQ(answer, archive::answer_json(read_catalogue(root)));
  const json listing = json::parse(answer);
  EXPECT_EQ(answer.substr(0, 26), R"({"version":2,"libraries":[)");
  EXPECT_EQ(listing["archives"][0]["name"], "Welcome");
  // The welcome step sealed its sample into "Welcome".
  ASSERT_EQ(listing["assets"].size(), 1u);
  EXPECT_EQ(listing["assets"][0]["origin"], "welcome-sample");
  EXPECT_EQ(listing["assets"][0]["archiveId"], listing["archives"][0]["id"]);
  // Nothing changed since: the next listing answers the same bytes.
  EXPECT_EQ(fixture.call("list_local_archive"), answer);
}

TEST(ListingCommandsTest, PreviewsGoButALinkIsNotFollowed) {
  CommandFixture fixture;
  const auto root = fixture.default_archive_root();
  const auto outside = fixture.make_folder("outside");
  std::ofstream(outside / "keep.txt") << "keep";
  std::filesystem::create_directories(root / "preview" / "asset-1");
  std::ofstream(root / "preview" / "asset-1" / "photo.jpg") << "plain";
  std::filesystem::last_write_time(root / "preview" / "asset-1", std::filesystem::file_time_type::clock::now() - 2min);
  std::filesystem::create_directory_symlink(outside, root / "preview" / "asset-2");
  std::filesystem::create_directory_symlink(outside, root / ".preview");
  ASSERT_TRUE(fixture.call("list_local_archive"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(root / "preview")));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(root / ".preview")));
  EXPECT_EQ(file_bytes(outside / "keep.txt"), "keep");
}

// A viewer started on a preview opens it a moment later: a listing meanwhile leaves a copy handed out within the
// last minute, and takes it once it is older.
TEST(ListingCommandsTest, APreviewHandedOutLatelyStays) {
  CommandFixture fixture;
  const auto root = fixture.default_archive_root();
  for (const char* id : {"lately", "future", "earlier"}) {
    std::filesystem::create_directories(root / "preview" / id);
    std::ofstream(root / "preview" / id / "clip.mov") << "plain";
  }
  const auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(root / "preview" / "lately", now - 50s);
  std::filesystem::last_write_time(root / "preview" / "future", now + 1h);
  std::filesystem::last_write_time(root / "preview" / "earlier", now - 61s);
  ASSERT_TRUE(fixture.call("list_local_archive"));
  EXPECT_EQ(file_bytes(root / "preview" / "lately" / "clip.mov"), "plain");
  EXPECT_FALSE(std::filesystem::exists(root / "preview" / "future"));
  EXPECT_FALSE(std::filesystem::exists(root / "preview" / "earlier"));
}

TEST(ListingCommandsTest, ADamagedCatalogueIsReportedAndKept) {
  CommandFixture fixture;
  const auto root = fixture.default_archive_root();
  std::filesystem::create_directories(root / "preview");
  std::ofstream(root / "index.json") << "{\"version\":2,";
  EXPECT_EQ(fixture.call("list_local_archive").error(), "EOF while parsing a value at line 1 column 13");
  EXPECT_EQ(file_bytes(root / "index.json"), "{\"version\":2,");
  EXPECT_FALSE(std::filesystem::exists(root / "preview"));
}

}  // namespace
}  // namespace zd
