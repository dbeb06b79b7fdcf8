/*
 * Tests the collection and Archive commands through CommandFixture against a sample catalogue
 * written to the default archive root. The cases cover refusal texts and argument read order, and
 * check that refusals and failed saves leave index.json byte-identical. They also cover name
 * matching, sortOrder, refiling and storage checks on delete, concurrent creation, and a full disk
 * on a tmpfs mount.
 */
#include "commands/collection_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "archive/record_writer.h"
#include "base/testing/tmpfs_drive.h"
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

// The update commands need a fields key, so the helpers always send this empty array.
json fields_none() { return json::array(); }

// A null collection id keeps the Archive's collection, while the blank description and accent
// clear both.
json update_archive_args(std::string archive_id, std::string name, json collection_id = nullptr) {
  return {{"archiveId", archive_id},       {"name", name},           {"description", ""}, {"accent", ""},
          {"collectionId", collection_id}, {"fields", fields_none()}};
}

// A null library id leaves the collection without a library.
json update_collection_args(std::string collection_id, std::string name, json library_id = nullptr) {
  return {{"collectionId", collection_id}, {"name", name},           {"description", ""}, {"accent", ""},
          {"libraryId", library_id},       {"fields", fields_none()}};
}

class CollectionCommandsTest : public ::testing::Test {
 protected:
  std::filesystem::path root() const { return fixture_.default_archive_root(); }
  // The raw bytes are compared rather than a parsed catalogue, so any rewrite, even one with equal
  // content, shows up.
  std::string index_bytes() const { return file_bytes(root() / "index.json"); }

  CommandFixture fixture_;
};

// Every refusal answers its text in the order the checks run, and index.json keeps its bytes.
TEST_F(CollectionCommandsTest, RefusalsWriteNothing) {
  const std::string bytes = write_catalogue(root(), sample_catalogue());
  // The tests show that 65 characters is too long for is_safe_id.
  const std::string long_id(65, 'a');
  const struct {
    const char* command;
    json args;
    const char* error;
  } cases[] = {
      {"create_collection", {{"name", " \t "}}, "Name the collection."},
      {"create_collection", {{"name", "New"}, {"libraryId", "lib-none"}}, "The library is not in this Archive."},
      {"create_collection", {{"name", "New"}, {"libraryId", "lib/home"}}, "The library is not in this Archive."},
      {"update_collection", update_collection_args("col/x", ""), "The collection is not in this Archive."},
      {"update_collection", update_collection_args(long_id, "A"), "The collection is not in this Archive."},
      {"update_collection", update_collection_args("col-travel", "\u00a0"), "Name the collection."},
      {"update_collection", update_collection_args("col-general", "TRAVEL"),
       "A collection with that name already exists."},
      {"update_collection", update_collection_args("col-none", "Fresh", "lib-none"),
       "The library is not in this Archive."},
      {"update_collection", update_collection_args("col-none", "Fresh"), "The collection is not in this Archive."},
      {"create_archive", {{"name", ""}, {"collectionId", "col/travel"}}, "The collection is not in this library."},
      {"create_archive", {{"name", " "}, {"collectionId", "col-travel"}}, "Name the Archive."},
      {"create_archive", {{"name", "X"}, {"collectionId", "col-none"}}, "The collection is not in this library."},
      {"update_archive", update_archive_args(long_id, ""), "The Archive is not in this library."},
      {"update_archive", update_archive_args("arc-summer", " "), "Name the Archive."},
      {"update_archive", update_archive_args("arc-summer", "raw"), "An Archive with that name already exists."},
      {"update_archive", update_archive_args("arc-welcome", "raw", " col-travel "),
       "An Archive with that name already exists."},
      {"update_archive", update_archive_args("arc-summer", "X", "col-none"), "The collection is not in this library."},
      {"update_archive", update_archive_args("arc-summer", "X", "col/x"), "The collection is not in this library."},
      {"update_archive", update_archive_args("arc-none", "X"), "The Archive is not in this library."},
      {"update_archive", update_archive_args("arc-none", "X", "col-travel"), "The Archive is not in this library."},
      {"delete_archive", {{"archiveId", "arc-welcome"}}, "Keep at least one Archive in this collection."},
      {"delete_archive", {{"archiveId", "arc-none"}}, "The Archive is not in this library."},
      {"delete_archive", {{"archiveId", "../arc-raw"}}, "The Archive is not in this library."},
      {"update_archive",
       {{"archiveId", "arc-raw"}, {"name", "Raw"}, {"description", ""}, {"accent", ""}},
       "invalid args `fields` for command `update_archive`: command update_archive missing required key fields"},
  };
  // Every case runs against the same catalogue and must leave its bytes as written, so no case
  // sees an earlier case's change.
  for (const auto& c : cases) {
    EXPECT_EQ(fixture_.call(c.command, c.args).error(), c.error) << c.command << " " << c.args.dump();
    EXPECT_EQ(index_bytes(), bytes) << c.command << " " << c.args.dump();
  }
}

// Each shelf edit reads its arguments in its own order, its shelf's own argument before fields, and names the
// first that cannot be read.
TEST_F(CollectionCommandsTest, ShelfEditsNameTheFirstArgumentTheyCannotRead) {
  const json shelf = {{"name", "N"}, {"description", ""}, {"accent", ""}};
  // json::update copies the shelf keys into args, overwriting any existing key of the same name.
  const auto with = [&](json args) {
    args.update(shelf);
    return args;
  };
  const struct {
    const char* command;
    json args;
    const char* key;
  } cases[] = {
      {"update_library", with({{"libraryId", "lib-home"}}), "monogram"},
      {"update_library", with({{"libraryId", "lib-home"}, {"monogram", 3}, {"fields", 3}}), "monogram"},
      {"update_library", with({{"libraryId", "lib-home"}, {"monogram", ""}}), "fields"},
      {"update_library", {{"libraryId", "lib-home"}, {"monogram", 3}, {"fields", 3}}, "name"},
      {"update_archive", with({{"archiveId", "arc-raw"}, {"collectionId", 3}}), "collectionId"},
      {"update_archive", with({{"archiveId", "arc-raw"}, {"collectionId", nullptr}}), "fields"},
      {"update_collection", with({{"collectionId", "col-travel"}, {"libraryId", 3}}), "libraryId"},
      {"update_collection", with({{"collectionId", "col-travel"}}), "fields"},
      {"update_collection", {{"collectionId", "col-travel"}, {"name", "N"}, {"libraryId", 3}}, "description"},
  };
  for (const auto& c : cases) {
    const std::string error = fixture_.call(c.command, c.args).error();
    // Only the prefix naming the key and command is checked; the text after it comes from the
    // reader.
    EXPECT_TRUE(error.starts_with("invalid args `" + std::string(c.key) + "` for command `" + c.command + "`: "))
        << c.args.dump() << ": " << error;
  }
}

TEST_F(CollectionCommandsTest, AnEqualNameAnswersTheFirstRecordUnsaved) {
  const auto catalogue = sample_catalogue();
  const std::string bytes = write_catalogue(root(), catalogue);
  // 'travel' is 'Travel' of another library: the library id is neither checked nor applied.
  for (const json& library_id : {json(nullptr), json("lib-home"), json("lib-none")}) {
    EXPECT_EQ(fixture_.call("create_collection", {{"name", "  travel "}, {"libraryId", library_id}}),
              archive::answer_json(catalogue.collections[1]));
  }
  // "SUMMER" equals Summer in col-travel ignoring ASCII case, so the existing record comes back.
  EXPECT_EQ(fixture_.call("create_archive", {{"name", "SUMMER"}, {"collectionId", "col-travel"}}),
            archive::answer_json(catalogue.archives[1]));
  EXPECT_EQ(index_bytes(), bytes);

  // In another collection 'SUMMER' is new; accents make names differ beyond ASCII case.
  const json summer =
      json::parse(fixture_.call("create_archive", {{"name", "SUMMER"}, {"collectionId", "col-general"}}).value());
  EXPECT_EQ(summer["name"], "SUMMER");
  // A new Archive's sortOrder is the count of Archives before it: the sample has 3, so it gets 3.
  EXPECT_EQ(summer["sortOrder"], 3);
  EXPECT_TRUE(fixture_.call("create_collection", {{"name", "Été"}}).has_value());
  EXPECT_TRUE(fixture_.call("create_collection", {{"name", "été"}}).has_value());
  // Four collections result: "Été" and "été" differ, since É and é are not folded, but "éTé"
  // equals "été" through the ASCII T.
  EXPECT_EQ(fixture_.call("create_collection", {{"name", "éTé"}}).value(),
            fixture_.call("create_collection", {{"name", "été"}}).value());
  EXPECT_EQ(read_catalogue(root()).collections.size(), 4u);
}

TEST_F(CollectionCommandsTest, ANewCollectionComesWithItsArchive) {
  write_catalogue(root(), sample_catalogue());
  const json made = json::parse(
      fixture_.call("create_collection", {{"name", " Family \t photos "}, {"libraryId", " \u3000 "}}).value());
  EXPECT_EQ(made["name"], "Family photos");
  EXPECT_FALSE(made.contains("libraryId"));
  // Absent description, accent and libraryId are left out of the answer.
  EXPECT_EQ(made.size(), 3u);  // id, name, createdAt

  // The file keeps the collection without a library until the next load gives it to "Home".
  const auto saved = read_catalogue(root());
  ASSERT_EQ(saved.collections.size(), 3u);
  EXPECT_EQ(saved.collections[2].id, made["id"]);
  EXPECT_FALSE(saved.collections[2].library_id);
  // The new collection's Archive is the fourth, so its sortOrder is 3.
  ASSERT_EQ(saved.archives.size(), 4u);
  EXPECT_EQ(saved.archives[3].name, "Family photos");
  EXPECT_EQ(saved.archives[3].collection_id, made["id"]);
  EXPECT_EQ(saved.archives[3].sort_order, 3);

  const json in_trips =
      json::parse(fixture_.call("create_collection", {{"name", "Beach"}, {"libraryId", " lib-trips "}}).value());
  EXPECT_EQ(in_trips["libraryId"], "lib-trips");
}

TEST_F(CollectionCommandsTest, ArchiveSortOrderIsACount) {
  write_catalogue(root(), sample_catalogue());
  ASSERT_EQ(fixture_.call("delete_archive", {{"archiveId", "arc-summer"}}), "null");
  const json made =
      json::parse(fixture_.call("create_archive", {{"name", "Autumn"}, {"collectionId", "col-travel"}}).value());
  // After the delete, 2 Archives remain, so the new one gets 2 and repeats arc-raw's sortOrder.
  EXPECT_EQ(made["sortOrder"], 2);
  const auto saved = read_catalogue(root());
  ASSERT_EQ(saved.archives.size(), 3u);
  EXPECT_EQ(saved.archives[1].sort_order, 2);
  EXPECT_EQ(saved.archives[2].sort_order, 2);
}

TEST_F(CollectionCommandsTest, DeleteArchiveRefilesIntoTheFirstOtherArchiveOfItsCollection) {
  auto catalogue = sample_catalogue();
  catalogue.archives[2].sort_order = 7;  // the receiver is chosen by place, not by sortOrder
  auto autumn = catalogue.archives[1];
  autumn.id = "arc-autumn";
  autumn.name = "Autumn";
  autumn.sort_order = 0;
  catalogue.archives.push_back(autumn);
  // asset-3 is filed under arc-summer, so the delete has a second asset to refile.
  catalogue.assets.push_back(testing::sample_asset("asset-3", catalogue.archives[1]));
  write_catalogue(root(), catalogue);

  ASSERT_EQ(fixture_.call("delete_archive", {{"archiveId", "arc-summer"}}), "null");
  const auto saved = read_catalogue(root());
  ASSERT_EQ(saved.archives.size(), 3u);
  // The surviving Archives keep their order; arc-raw precedes arc-autumn and so received every
  // asset.
  EXPECT_EQ(saved.archives[1].id, "arc-raw");
  EXPECT_EQ(saved.archives[2].id, "arc-autumn");
  for (const auto& asset : saved.assets) {
    EXPECT_EQ(asset.archive_id, "arc-raw") << asset.id;
    EXPECT_EQ(asset.collection_id, "col-travel");
  }
}

// The receiver would look for the packages on its own drive, where they are not.
TEST_F(CollectionCommandsTest, DeleteArchiveRefusesToStrandPackagesOnAnotherDrive) {
  const auto drive = fixture_.make_folder("drive");
  auto catalogue = sample_catalogue();
  // archives[2] is arc-raw, the receiver; arc-summer holds assets on the default storage.
  catalogue.archives[2].storage_path = drive.string();
  const std::string bytes = write_catalogue(root(), catalogue);
  EXPECT_EQ(fixture_.call("delete_archive", {{"archiveId", "arc-summer"}}).error(),
            "Move this Archive's files to the same drive as the Archive that receives them first.");
  EXPECT_EQ(index_bytes(), bytes);

  // The same folder written differently is the same drive; an Archive without assets deletes anyway.
  catalogue.archives[1].storage_path = " " + drive.string() + "//";
  write_catalogue(root(), catalogue);
  EXPECT_EQ(fixture_.call("delete_archive", {{"archiveId", "arc-summer"}}), "null");
  catalogue = sample_catalogue();
  catalogue.archives[2].storage_path = drive.string();
  // Erasing the first asset leaves arc-summer empty, so the storage check is skipped.
  catalogue.assets.erase(catalogue.assets.begin());
  write_catalogue(root(), catalogue);
  EXPECT_EQ(fixture_.call("delete_archive", {{"archiveId", "arc-summer"}}), "null");
}

TEST_F(CollectionCommandsTest, UpdateArchiveChangesItsRecordAndCarriesItsAssets) {
  write_catalogue(root(), sample_catalogue());
  // Its own name in another case is no clash; a blank collection keeps the Archive where it is.
  for (const json& collection : {json(nullptr), json(""), json(" \t")}) {
    json args = update_archive_args("arc-summer", "SUMMER", collection);
    args["accent"] = " #a1b2c3 ";
    const json answer = json::parse(fixture_.call("update_archive", args).value());
    EXPECT_EQ(answer["collectionId"], "col-travel");
    EXPECT_EQ(answer["name"], "SUMMER");
    EXPECT_EQ(answer["accent"], "#A1B2C3");
  }
  json args = update_archive_args("arc-summer", "Summer", "col-general");
  args["description"] = "  A   week  ";
  args["accent"] = "blue";
  // The second field is given as a two-element array; the answer below keeps only the Lens entry.
  args["fields"] = json::array({{{"key", "Lens"}, {"value", "35mm"}}, json::array({"lens", "50mm"})});
  // The description is trimmed at its ends but keeps its inner spaces: "A   week".
  EXPECT_EQ(fixture_.call("update_archive", args).value(),
            R"({"id":"arc-summer","name":"Summer","collectionId":"col-general","description":"A   week",)"
            R"("accent":"#00D26A","fields":[{"key":"Lens","value":"35mm"}],"createdAt":"2026-01-01T00:00:00.000Z",)"
            R"("sortOrder":1,"driveOnline":true,"storageWritable":true})");
  auto saved = read_catalogue(root());
  // Only assets of the edited Archive move; asset 1 stays with its own Archive.
  EXPECT_EQ(saved.assets[0].collection_id, "col-general");  // filed under Summer
  EXPECT_EQ(saved.assets[1].collection_id, "col-travel");   // filed under Raw

  args["accent"] = "   ";
  args["fields"] = json::array();
  // A blank accent removes the key from the answer and the saved record.
  EXPECT_FALSE(json::parse(fixture_.call("update_archive", args).value()).contains("accent"));
  saved = read_catalogue(root());
  EXPECT_FALSE(saved.archives[1].accent);
  EXPECT_TRUE(saved.archives[1].fields.empty());
}

TEST_F(CollectionCommandsTest, UpdateCollectionWithoutALibraryGoesHomeAtTheNextLoad) {
  write_catalogue(root(), sample_catalogue());
  json args = update_collection_args("col-travel", "travel");
  args["accent"] = "#12ab9F";
  args["description"] = "   ";
  // The blank description is left out, and the accent is uppercased.
  EXPECT_EQ(fixture_.call("update_collection", args).value(),
            R"({"id":"col-travel","name":"travel","createdAt":"2026-01-01T00:00:00.000Z","accent":"#12AB9F"})");
  EXPECT_FALSE(read_catalogue(root()).collections[1].library_id);

  // Listing gives the library-less collection "lib-home" and saves that to the file.
  const json listing = json::parse(fixture_.call("list_local_archive").value());
  EXPECT_EQ(listing["collections"][1]["libraryId"], "lib-home");
  EXPECT_EQ(read_catalogue(root()).collections[1].library_id, "lib-home");
}

TEST_F(CollectionCommandsTest, EightThreadsCreatingOneNameMakeOneCollection) {
  write_catalogue(root(), sample_catalogue());
  std::vector<std::string> answers(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // Each thread writes only its own slot, and every thread is joined before the answers are
    // read.
    threads.emplace_back([&, i] { answers[i] = fixture_.call("create_collection", {{"name", "Trips 2026"}}).value(); });
  }
  for (auto& thread : threads) thread.join();
  // Only the first answer is the new record; the others found it after the next load gave it to "Home".
  for (const auto& answer : answers) EXPECT_EQ(json::parse(answer)["id"], json::parse(answers.front())["id"]);
  const auto saved = read_catalogue(root());
  // Eight concurrent creations add one collection (3) and one Archive (4).
  EXPECT_EQ(saved.collections.size(), 3u);
  EXPECT_EQ(saved.archives.size(), 4u);
}

// A full disk: the save fails with the system's text and index.json keeps its bytes.
TEST_F(CollectionCommandsTest, AFailedSaveKeepsTheCatalogue) {
  std::string refusal;
  // Mounting may be refused, for example without privileges, in which case the test is skipped
  // with the reason.
  auto drive = testing::TmpfsDrive::mount(&refusal);
  if (!drive) GTEST_SKIP() << "cannot mount a tmpfs here (" << refusal << "); the failed save is not tested";
  const std::filesystem::path mount_point = drive->path();
  std::filesystem::create_directories(fixture_.data_dir());
  // archive-location.txt points the archive root at the tmpfs mount.
  std::ofstream(fixture_.data_dir() / "archive-location.txt") << mount_point.string();
  const std::string bytes = write_catalogue(mount_point, sample_catalogue());
  {
    std::ofstream filler(mount_point / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    // Blocks are written until a write fails, leaving no free space.
    while (filler.write(block.data(), block.size())) {
    }
  }
  const std::string no_space = "No space left on device (os error 28)";
  EXPECT_EQ(fixture_.call("create_collection", {{"name", "Another collection"}}).error(), no_space);
  EXPECT_EQ(fixture_.call("delete_archive", {{"archiveId", "arc-summer"}}).error(), no_space);
  EXPECT_EQ(
      fixture_.call("update_archive_asset_meta", {{"assetId", "asset-1"}, {"title", "T"}, {"description", ""}}).error(),
      no_space);
  EXPECT_EQ(fixture_.call("delete_archive_asset", {{"assetId", "asset-1"}}).error(), no_space);
  EXPECT_EQ(fixture_.call("update_archive_tags", {{"assetId", "asset-1"}, {"tags", {"a"}}, {"merge", false}}).error(),
            no_space);
  // Every failed save left index.json byte-identical and created no tags.json.
  EXPECT_EQ(file_bytes(mount_point / "index.json"), bytes);
  EXPECT_FALSE(std::filesystem::exists(mount_point / "tags.json"));
  // A found record needs no save.
  EXPECT_TRUE(fixture_.call("create_collection", {{"name", "TRAVEL"}}).has_value());
}

}  // namespace
}  // namespace zd
