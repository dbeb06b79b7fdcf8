/*
 * Tests the catalogue file's load, save, heads read and start-up clean-up on real folders in a
 * temporary directory, writing index.json text by hand so that each case starts from exact bytes.
 * The helper load takes INDEX_LOCK as callers of load_index must, and fails the test on an error.
 * Whether a load wrote nothing is judged by identity: any save replaces the file and changes its
 * modification time. Repairs and defaults are checked both in the catalogue returned and in the
 * file parsed again afterwards.
 */
#include "archive/index_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>

#include "archive/index_repairs.h"
#include "archive/record_reader.h"
#include "archive/record_writer.h"
#include "base/testing/temp_dir.h"

namespace zd::archive {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Builds the JSON of one asset with every field the parser needs. `extra` is appended after
// sealStatus with its own comma, so callers pass bare fields. An empty archive id matches no
// Archive, which sends the asset down repair's fallbacks.
std::string asset_json(std::string_view id, std::string_view collection, std::string_view archive,
                       std::string_view extra = "") {
  std::string text = R"({"id":")" + std::string(id) + R"(","collectionId":")" + std::string(collection) +
                     R"(","archiveId":")" + std::string(archive) +
                     R"(","filename":"a.jpg","byteSize":1,"mediaKind":"image","mimeType":"image/jpeg","sha256":"ab",)"
                     R"("sealedAt":"2026-01-01T00:00:00.000Z","sealStatus":"sealed-local")";
  if (!extra.empty()) text += "," + std::string(extra);
  return text + "}";
}

// Relies on asset_json having written sealed-local exactly once; without it find gives npos and
// replace throws.
std::string anchored(std::string asset) {
  const std::string local = R"("sealStatus":"sealed-local")";
  return asset.replace(asset.find(local), local.size(), R"("sealStatus":"anchored-polygon")");
}

// A library named exactly Home, so catalogues that use it get no extra library from repair.
constexpr std::string_view kHome = R"({"id":"home","name":"Home","createdAt":"t"})";

// The inode and modification time of a file: a load that writes nothing leaves both.
std::pair<ino_t, timespec> identity(const std::filesystem::path& file) {
  struct stat info {};
  // EXPECT rather than ASSERT, since ASSERT cannot stand in a function that returns a value.
  EXPECT_EQ(::stat(file.c_str(), &info), 0);
  return {info.st_ino, info.st_mtim};
}

// Compares seconds and nanoseconds both; timespec has no operator==.
bool same(const std::pair<ino_t, timespec>& a, const std::pair<ino_t, timespec>& b) {
  return a.first == b.first && a.second.tv_sec == b.second.tv_sec && a.second.tv_nsec == b.second.tv_nsec;
}

ArchiveIndex load(const std::filesystem::path& root) {
  std::lock_guard lock(INDEX_LOCK);
  auto index = load_index(root);
  // Prints the error text on failure. The empty catalogue returned lets the caller's later checks
  // fail instead of stopping the test.
  EXPECT_TRUE(index) << index.error();
  return index.value_or(ArchiveIndex{});
}

// A root two folders deep that does not exist yet. The first load makes the folders and saves the
// default. The second load must read that file rather than make a new default, whose new ids would
// differ.
TEST(LoadIndex, AFreshRootGetsTheDefaultCatalogueOnce) {
  TempDir dir;
  const auto root = dir / "fresh" / "root";
  const ArchiveIndex first = load(root);
  ASSERT_EQ(first.libraries.size(), 1u);
  ASSERT_EQ(first.collections.size(), 1u);
  ASSERT_EQ(first.archives.size(), 1u);
  EXPECT_EQ(first.version, 2);
  EXPECT_EQ(first.libraries[0].name, "Home");
  EXPECT_EQ(first.libraries[0].accent, "#00D26A");
  EXPECT_EQ(first.collections[0].name, "General");
  EXPECT_EQ(first.collections[0].library_id, first.libraries[0].id);
  EXPECT_EQ(first.archives[0].name, "Welcome");
  EXPECT_EQ(first.archives[0].collection_id, first.collections[0].id);
  EXPECT_TRUE(first.assets.empty());
  // The saved file parses back to exactly the catalogue that the load returned.
  EXPECT_EQ(parse_index(read_file(root / "index.json")), first);

  // An unchanged inode and modification time show that the second load wrote nothing.
  const auto written = identity(root / "index.json");
  EXPECT_EQ(load(root), first);
  EXPECT_TRUE(same(identity(root / "index.json"), written));
}

// Each folder holds an index.json that cannot be parsed or opened. The load must fail with the
// parser's or the system's text and leave the folder's listing as it was.
TEST(LoadIndex, ADamagedOrUnreachableIndexIsReportedAndLeftAlone) {
  TempDir dir;
  write_file(dir / "empty" / "index.json", "");
  write_file(dir / "cut" / "index.json", R"({"version":2,"collections":[)");
  write_file(dir / "latin1" / "index.json", "{\"version\":2,\"collections\":[],\"assets\":[],\"x\":\"\xE9\"}");
  std::filesystem::create_directories(dir / "folder" / "index.json");
  std::filesystem::create_directories(dir / "loop");
  // A link to itself passes lstat, then fails with a loop error when opened.
  std::filesystem::create_symlink("index.json", dir / "loop" / "index.json");
  std::filesystem::create_directories(dir / "dangling");
  // lstat sees the link itself, so this root is not taken as missing. Reading through to the
  // absent target gives ENOENT, which is reported instead of being replaced by a default.
  std::filesystem::create_symlink("moved.json", dir / "dangling" / "index.json");
  const std::pair<std::string, std::string> cases[] = {
      {"empty", "EOF while parsing a value at line 1 column 0"},
      {"cut", "EOF while parsing a list at line 1 column 28"},
      {"latin1", "stream did not contain valid UTF-8"},
      {"folder", "Is a directory (os error 21)"},
      {"loop", "Too many levels of symbolic links (os error 40)"},
      {"dangling", "No such file or directory (os error 2)"},  // never taken for a missing file
  };
  for (const auto& [name, error] : cases) {
    const auto root = dir / name;
    const auto before = testing::list_folder(root);
    // The guard ends with each pass of the loop, so the lock is taken anew for every case.
    std::lock_guard lock(INDEX_LOCK);
    auto index = load_index(root);
    ASSERT_FALSE(index) << name;
    EXPECT_EQ(index.error(), error) << name;
    EXPECT_EQ(testing::list_folder(root), before) << name;
  }
  // The empty file still holds nothing, so no default was written over it.
  EXPECT_EQ(read_file(dir / "empty" / "index.json"), "");
}

// A save cut off by a kill leaves its temporary file; the start removes those of the catalogue files and the
// stored thumbnails only.
TEST(RemoveInterruptedCatalogueSaves, RemovesTheTemporaryFilesOfCutOffSaves) {
  TempDir dir;
  const auto root = dir / "root";
  write_file(root / "index.json", "{}");
  const std::string uuid = "0b9e5b62-3f4c-4f0e-9a51-4f1b7d2c8e10";
  for (const std::string& name : {".index.json." + uuid + ".tmp", ".tags.json." + uuid + ".tmp",
                                  "thumbnails/.a1.jpg." + uuid + ".tmp"}) {
    write_file(root / name, "cut");
  }
  write_file(root / "thumbnails" / "a1.jpg", "kept");
  const std::vector<std::string> kept = {".index.json.mine.tmp", ".locations.json." + uuid + ".tmp", "index.json",
                                         "index.json." + uuid + ".tmp"};
  for (const std::string& name : kept) write_file(root / name, "kept");
  // A folder with a matching temporary name is still there afterwards, as the expected listing
  // shows.
  std::filesystem::create_directory(root / (".index.json.0b9e5b62-3f4c-4f0e-9a51-4f1b7d2c8e11.tmp"));

  remove_interrupted_catalogue_saves(root);
  std::vector<std::string> left = kept;
  left.insert(left.begin(), ".index.json.0b9e5b62-3f4c-4f0e-9a51-4f1b7d2c8e11.tmp");
  left.push_back("thumbnails");
  EXPECT_EQ(testing::list_folder(root), left);
  EXPECT_EQ(testing::list_folder(root / "thumbnails"), std::vector<std::string>{"a1.jpg"});
}

// Version 1 with nothing to repair still counts as a change, so the file is saved with version 2.
TEST(LoadIndex, AnOlderVersionIsSavedAsTwoEvenWithoutRepairs) {
  TempDir dir;
  write_file(dir / "index.json",
             R"({"version":1,"libraries":[)" + std::string(kHome) + R"(],"collections":[],"assets":[]})");
  EXPECT_EQ(load(dir.path()).version, 2);
  EXPECT_EQ(parse_index(read_file(dir / "index.json"))->version, 2);
}

// Three collections without Archives get one each, named after the collection, in collection order
// with sort orders 0, 1 and 2. Asset a1 names c2 and no Archive, so it takes c2's Archive, the
// second. Asset a2 names a collection that is not there, so it takes the first Archive and that
// Archive's collection, c1.
TEST(LoadIndex, EveryCollectionGetsAnArchiveAndEveryAssetOneOfItsCollection) {
  TempDir dir;
  write_file(dir / "index.json", R"({"version":2,"libraries":[)" + std::string(kHome) +
                                     R"(],"collections":[)"
                                     R"({"id":"c1","name":"Trips","createdAt":"t","libraryId":"home"},)"
                                     R"({"id":"c2","name":"Work","createdAt":"t","libraryId":"home"},)"
                                     R"({"id":"c3","name":"Misc","createdAt":"t","libraryId":"home"}],"assets":[)" +
                                     asset_json("a1", "c2", "") + "," + asset_json("a2", "gone", "") + "]}");
  const ArchiveIndex index = load(dir.path());
  ASSERT_EQ(index.archives.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(index.archives[i].collection_id, index.collections[i].id);
    EXPECT_EQ(index.archives[i].name, index.collections[i].name);
    EXPECT_EQ(index.archives[i].sort_order, i);
    // Archives without a storage path come out online and writable.
    EXPECT_TRUE(index.archives[i].drive_online && index.archives[i].storage_writable);
  }
  EXPECT_EQ(index.assets[0].archive_id, index.archives[1].id);
  // A collection that no longer exists: the first Archive of the list, with its collection.
  EXPECT_EQ(index.assets[1].archive_id, index.archives[0].id);
  EXPECT_EQ(index.assets[1].collection_id, "c1");
  EXPECT_EQ(parse_index(read_file(dir / "index.json")), index);
}

TEST(LoadIndex, RepairsLibrariesAndAssetLinks) {
  TempDir dir;
  write_file(dir / "index.json",
             R"({"version":2,"libraries":[{"id":"l1","name":"home","createdAt":"t","sortOrder":-2147483648}],)"
             R"("collections":[{"id":"c1","name":"A","createdAt":"t","libraryId":""},)"
             R"({"id":"c2","name":"B","createdAt":"t","libraryId":"l1"}],)"
             R"("archives":[{"id":"r1","name":"A","collectionId":"c1","createdAt":"t"},)"
             R"({"id":"r2","name":"B","collectionId":"c2","createdAt":"t"},)"
             R"({"id":"r3","name":"A2","collectionId":"c1","createdAt":"t"}],"assets":[)" +
                 asset_json("a1", "c1", "r2") + "," +
                 anchored(asset_json("a2", "c1", "", R"("source":"dizudavizez","anchorReference":"0xref")")) + "," +
                 asset_json("a3", "c2", "r2",
                            R"("source":"dizudavizez","anchorReference":"0xref","phoneAnchorClaim":"0xclaim")") +
                 "]}");
  // r3 is a second Archive of c1, but the first per collection is kept, so a2 gets r1. The lowest
  // sortOrder less one is -2147483649, below the 32-bit range, and is clamped to -2147483648.
  const ArchiveIndex index = load(dir.path());
  ASSERT_EQ(index.libraries.size(), 2u);
  // "home" is not "Home": a new Home goes in front, its sortOrder held at the 32-bit limit.
  EXPECT_EQ(index.libraries[0].name, "Home");
  EXPECT_EQ(index.libraries[0].sort_order, std::numeric_limits<std::int32_t>::min());
  // c1's empty library id names no library, so c1 joins the new Home. c2 keeps l1.
  EXPECT_EQ(index.collections[0].library_id, index.libraries[0].id);
  EXPECT_EQ(index.collections[1].library_id, "l1");

  EXPECT_EQ(index.assets[0].collection_id, "c2");  // its Archive belongs to another collection
  EXPECT_EQ(index.assets[1].archive_id, "r1");  // its Archive is missing: the first of its collection
  EXPECT_EQ(index.assets[1].anchor_reference, std::nullopt);
  // a2 had no claim, so its anchor reference becomes the claim and its anchored status goes back
  // to sealed-local.
  EXPECT_EQ(index.assets[1].phone_anchor_claim, "0xref");
  EXPECT_EQ(index.assets[1].seal_status, "sealed-local");
  // a3 already had a claim, which wins, and its reference is simply dropped.
  EXPECT_EQ(index.assets[2].anchor_reference, std::nullopt);
  EXPECT_EQ(index.assets[2].phone_anchor_claim, "0xclaim");

  // Repaired once: the next load writes nothing.
  const auto saved = identity(dir / "index.json");
  EXPECT_EQ(load(dir.path()), index);
  EXPECT_TRUE(same(identity(dir / "index.json"), saved));
}

// r1's storage path is a folder that does not exist, so r1 comes out offline and unwritable. r2's
// saved false flags are worked out afresh. The file keeping its exact text shows that
// snapshot_index neither repairs nor saves.
TEST(LoadIndex, DriveFlagsAreWorkedOutButNotSaved) {
  TempDir dir;
  const std::string archives = R"("archives":[{"id":"r1","name":"A","collectionId":"c1","createdAt":"t",)"
                               R"("storagePath":")" +
                               (dir / "away").string() +
                               R"("},{"id":"r2","name":"B","collectionId":"c1","createdAt":"t","storagePath":" ",)"
                               R"("driveOnline":false,"storageWritable":false}])";
  const std::string text = R"({"version":2,"libraries":[)" + std::string(kHome) +
                           R"(],"collections":[{"id":"c1","name":"A","createdAt":"t","libraryId":"home"}],)" +
                           archives + R"(,"assets":[]})";
  write_file(dir / "index.json", text);
  const ArchiveIndex index = snapshot_index(dir.path()).value();
  EXPECT_FALSE(index.archives[0].drive_online);
  EXPECT_FALSE(index.archives[0].storage_writable);
  EXPECT_TRUE(index.archives[1].drive_online);  // a blank storage path is no storage path
  EXPECT_TRUE(index.archives[1].storage_writable);
  EXPECT_EQ(read_file(dir / "index.json"), text);
}

// The heads as the file holds them: nothing repaired or saved, no default made, the drive flags worked out.
TEST(ReadIndexHeads, ReadsTheFileAsItIsWithoutItsAssets) {
  TempDir dir;
  const std::string text =
      R"({"version":1,"collections":[{"id":"c1","name":"A","createdAt":"t"}],"archives":[{"id":"r1","name":"A",)"
      R"("collectionId":"c1","createdAt":"t","storagePath":")" +
      (dir / "away").string() + R"("}],"assets":[)" + asset_json("a1", "c2", "r9") + "]}";
  write_file(dir / "index.json", text);
  const ArchiveIndex heads = read_index_heads(dir.path()).value();
  // Version 1 is kept and no Home library is added, since nothing is repaired.
  EXPECT_EQ(heads.version, 1);
  EXPECT_TRUE(heads.libraries.empty());
  ASSERT_EQ(heads.archives.size(), 1u);
  EXPECT_FALSE(heads.archives[0].drive_online);
  // The asset, with its missing Archive r9, is not read at all.
  EXPECT_TRUE(heads.assets.empty());
  EXPECT_EQ(read_file(dir / "index.json"), text);

  // Unlike a load, a missing file is an error here, and no folder is made.
  EXPECT_EQ(read_index_heads(dir / "none").error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(std::filesystem::exists(dir / "none"));
}

// A catalogue of several megabytes is written in pieces as it is made: the file holds the very bytes of its text.
TEST(SaveIndex, WritesTheWholeTextOfALargeCatalogue) {
  TempDir dir;
  ArchiveIndex index = load(dir.path());
  for (int i = 0; i < 60; ++i) {
    // Parsing a one-asset catalogue gives an Asset with every field set, filed in the default
    // collection and Archive.
    auto asset = parse_index(R"({"version":2,"collections":[],"assets":[)" +
                             asset_json("a" + std::to_string(i), index.collections[0].id, index.archives[0].id) + "]}")
                     ->assets[0];
    // Not a JPEG, so it stays inline.
    asset.thumbnail_data_url = SharedText("data:image/png;base64," + std::string(100'000 + i, 'A' + i % 26));
    index.assets.push_back(asset);
  }
  std::lock_guard lock(INDEX_LOCK);
  ASSERT_TRUE(save_index(dir.path(), index));
  EXPECT_EQ(read_file(dir / "index.json"), serialize_index(index));
  // Only index.json remains: no temporary file is left, and no thumbnail left the catalogue.
  EXPECT_EQ(testing::list_folder(dir.path()), std::vector<std::string>{"index.json"});
}

// Two defaults get different library ids, and within one default the collection and its Archive
// have ids of their own.
TEST(DefaultCatalogue, HasNewIdsEachTime) {
  const ArchiveIndex a = default_catalogue();
  const ArchiveIndex b = default_catalogue();
  EXPECT_NE(a.libraries[0].id, b.libraries[0].id);
  EXPECT_NE(a.collections[0].id, a.archives[0].id);
}

}  // namespace
}  // namespace zd::archive
