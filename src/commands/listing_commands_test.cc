#include "commands/listing_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "archive/first_screen.h"
#include "archive/record_writer.h"
#include "commands/testing/catalogue_files.h"
#include "commands/testing/command_fixture.h"
#include "original/preview_record.h"

namespace zd {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using testing::CommandFixture;
using testing::file_bytes;
using testing::read_catalogue;
using testing::sample_asset;
using testing::sample_catalogue;
using testing::write_catalogue;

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

// A preview folder as the program leaves it: made, and named in the program's record.
void make_recorded_preview(const std::filesystem::path& root, const std::string& id, std::string_view content) {
  const auto folder = root / "preview" / id;
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "clip.mov") << content;
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  ASSERT_TRUE(original::record_preview_folder(id, identity_of(info)));
}

void record_preview_root(const std::filesystem::path& root) {
  struct stat info {};
  ASSERT_EQ(::stat((root / "preview").c_str(), &info), 0);
  ASSERT_TRUE(original::record_preview_folder(original::kPreviewFolderEntry, identity_of(info)));
}

// The previews the program's record names go; what it does not name stays, whatever its name: a link, a folder
// someone else put there, the older ".preview".
TEST(ListingCommandsTest, RecordedPreviewsGoAndNothingElse) {
  CommandFixture fixture;
  const auto root = fixture.default_archive_root();
  const auto outside = fixture.make_folder("outside");
  std::ofstream(outside / "keep.txt") << "keep";
  make_recorded_preview(root, "asset-1", "plain");
  record_preview_root(root);
  std::filesystem::last_write_time(root / "preview" / "asset-1", std::filesystem::file_time_type::clock::now() - 2min);
  std::filesystem::create_directory_symlink(outside, root / "preview" / "asset-2");
  std::filesystem::create_directories(root / "preview" / "asset-3");
  std::ofstream(root / "preview" / "asset-3" / "letter.odt") << "the user's";
  // As old as the recorded one: only the record tells them apart.
  std::filesystem::last_write_time(root / "preview" / "asset-3", std::filesystem::file_time_type::clock::now() - 2min);
  std::filesystem::create_directory_symlink(outside, root / ".preview");
  ASSERT_TRUE(fixture.call("list_local_archive"));
  EXPECT_EQ(testing::list_folder(root / "preview"), (std::vector<std::string>{"asset-2", "asset-3"}));
  EXPECT_EQ(file_bytes(root / "preview" / "asset-3" / "letter.odt"), "the user's");
  EXPECT_TRUE(std::filesystem::is_symlink(root / ".preview"));
  EXPECT_EQ(testing::list_folder(outside), std::vector<std::string>{"keep.txt"});

  // Once it holds nothing else, the program's preview folder goes too; a preview folder it did not make stays.
  std::filesystem::remove(root / "preview" / "asset-2");
  std::filesystem::remove_all(root / "preview" / "asset-3");
  ASSERT_TRUE(fixture.call("list_local_archive"));
  EXPECT_FALSE(std::filesystem::exists(root / "preview"));
  std::filesystem::create_directories(root / "preview");
  ASSERT_TRUE(fixture.call("list_local_archive"));
  EXPECT_TRUE(std::filesystem::exists(root / "preview"));
}

// A viewer started on a preview opens it a moment later: a listing meanwhile leaves a copy handed out within the
// last minute, and takes it once it is older.
TEST(ListingCommandsTest, APreviewHandedOutLatelyStays) {
  CommandFixture fixture;
  const auto root = fixture.default_archive_root();
  for (const char* id : {"lately", "future", "earlier"}) make_recorded_preview(root, id, "plain");
  const auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(root / "preview" / "lately", now - 50s);
  std::filesystem::last_write_time(root / "preview" / "future", now + 1h);
  std::filesystem::last_write_time(root / "preview" / "earlier", now - 61s);
  ASSERT_TRUE(fixture.call("list_local_archive"));
  EXPECT_EQ(file_bytes(root / "preview" / "lately" / "clip.mov"), "plain");
  EXPECT_FALSE(std::filesystem::exists(root / "preview" / "future"));
  EXPECT_FALSE(std::filesystem::exists(root / "preview" / "earlier"));
}

// A large catalogue's first screen goes ahead of the answer, taken from the catalogue the answer holds, and only to
// a page that asked for it; a small catalogue answers whole at once.
TEST(ListingCommandsTest, ALargeCatalogueSendsItsFirstScreenAheadWhenAskedFor) {
  CommandFixture fixture;
  const auto root = fixture.default_archive_root();
  archive::ArchiveIndex catalogue = sample_catalogue();
  for (std::size_t i = catalogue.assets.size(); i < archive::kFirstPartFromAssets; ++i) {
    catalogue.assets.push_back(sample_asset("many-" + std::to_string(i), catalogue.archives[0]));
  }
  write_catalogue(root, catalogue);
  std::vector<std::string> parts;
  const auto collect = [&parts](std::string part) { parts.push_back(std::move(part)); };

  const std::string answer = fixture.call("list_local_archive", json::object(), collect).value();
  EXPECT_EQ(answer, archive::answer_json(read_catalogue(root)));
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0], archive::first_screen_answer(read_catalogue(root)));
  EXPECT_EQ(json::parse(parts[0])["assets"].size(), archive::kFirstScreenAssets);
  EXPECT_EQ(fixture.call("list_local_archive"), answer);

  catalogue.assets.resize(archive::kFirstPartFromAssets - 1);
  write_catalogue(root, catalogue);
  parts.clear();
  EXPECT_TRUE(fixture.call("list_local_archive", json::object(), collect));
  EXPECT_TRUE(parts.empty());
}

TEST(ListingCommandsTest, ADamagedCatalogueIsReportedAndKept) {
  CommandFixture fixture;
  const auto root = fixture.default_archive_root();
  std::filesystem::create_directories(root / "preview");
  record_preview_root(root);
  std::ofstream(root / "index.json") << "{\"version\":2,";
  EXPECT_EQ(fixture.call("list_local_archive").error(), "EOF while parsing a value at line 1 column 13");
  EXPECT_EQ(file_bytes(root / "index.json"), "{\"version\":2,");
  EXPECT_FALSE(std::filesystem::exists(root / "preview"));
}

}  // namespace
}  // namespace zd
