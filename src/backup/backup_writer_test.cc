#include "backup/backup_writer.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>

#include "archive/catalogue_upkeep.h"
#include "archive/record_reader.h"
#include "backup/backup_check.h"
#include "backup/backup_receipt.h"
#include "backup/testing/backup_records.h"
#include "backup/testing/sealed_archive.h"
#include "base/testing/temp_dir.h"
#include "commands/testing/catalogue_files.h"
#include "keys/original_key_file.h"
#include "keys/scripted_key_store.h"
#include "package/package_envelope.h"
#include "thumbnail_store/thumbnail_data_url.h"
#include "util/file_digest.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;
using testing::media_of;
using testing::SealedArchive;
using zd::testing::CommandFixture;
using zd::testing::file_bytes;
using zd::testing::KeyStoreKind;
using zd::testing::list_folder;
using zd::testing::write_file;

std::vector<std::string> ids_of(const auto& records) {
  std::vector<std::string> ids;
  for (const auto& record : records) ids.push_back(record.id);
  return ids;
}

// Takes from this process the right to read and write past a file's permissions, as an ordinary user lacks it.
bool drop_permission_override() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    data[capability / 32].effective &= ~(1u << (capability % 32));
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Every file below `folder` (links as their target's path) with its bytes, by its path below it.
std::map<std::string, std::string> tree_bytes(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string path = entry->path().lexically_relative(folder).generic_string();
    if (entry->is_symlink()) {
      tree[path] = "link to " + fs::read_symlink(entry->path()).native();
    } else if (entry->is_regular_file()) {
      tree[path] = file_bytes(entry->path());
    } else {
      tree[path] = "folder";
    }
  }
  return tree;
}

// The receipt's createdAt, which the test cannot know in advance.
std::string created_at_of(const std::string& receipt) {
  const auto at = receipt.find("\"createdAt\": \"") + 14;
  return receipt.substr(at, 24);
}

TEST(BackupScope, ChoosesThePartOfTheCatalogueTheScopeNames) {
  auto catalogue = zd::testing::sample_catalogue();
  archive::Collection loose;
  loose.id = "col-loose";
  loose.name = "Loose";
  catalogue.collections.push_back(loose);
  archive::Archive loose_archive = catalogue.archives[0];
  loose_archive.id = "arc-loose";
  loose_archive.collection_id = "col-loose";
  catalogue.archives.push_back(loose_archive);
  catalogue.assets.push_back(zd::testing::sample_asset("asset-3", loose_archive));
  catalogue.assets.push_back(zd::testing::sample_asset("asset-4", catalogue.archives[1]));

  using Ids = std::vector<std::string>;
  const struct {
    const char* name;
    BackupScope scope;
    Ids assets, collections, libraries, archives;
    std::optional<std::string> collection_name;
  } cases[] = {
      {"Archive",
       {.archive_id = "arc-summer"},
       {"asset-1", "asset-4"},
       {"col-travel"},
       {"lib-trips"},
       {"arc-summer"},
       "Travel"},
      {"empty Archive", {.archive_id = "arc-welcome"}, {}, {"col-general"}, {"lib-home"}, {"arc-welcome"}, "General"},
      {"collection",
       {.collection_id = "col-travel"},
       {"asset-1", "asset-2", "asset-4"},
       {"col-travel"},
       {"lib-trips"},
       {"arc-summer", "arc-raw"},
       "Travel"},
      {"collection without library",
       {.collection_id = "col-loose"},
       {"asset-3"},
       {"col-loose"},
       {},
       {"arc-loose"},
       "Loose"},
      {"unknown collection", {.collection_id = "col-none"}, {}, {}, {}, {}, std::nullopt},
      {"asset", {.asset_id = "asset-2"}, {"asset-2"}, {"col-travel"}, {"lib-trips"}, {"arc-raw"}, "Travel"},
      {"everything",
       {},
       {"asset-1", "asset-2", "asset-3", "asset-4"},
       {"col-general", "col-travel", "col-loose"},
       {"lib-home", "lib-trips"},
       {"arc-welcome", "arc-summer", "arc-raw", "arc-loose"},
       std::nullopt},
      {"Archive and asset",
       {.archive_id = "arc-summer", .asset_id = "asset-4"},
       {"asset-4"},
       {"col-travel"},
       {"lib-trips"},
       {"arc-summer"},
       "Travel"},
  };
  for (const auto& c : cases) {
    const auto part = choose_backup_part(catalogue, c.scope);
    ASSERT_TRUE(part) << c.name << ": " << part.error();
    EXPECT_EQ(part->index.version, 2) << c.name;
    EXPECT_EQ(ids_of(part->index.assets), c.assets) << c.name;
    EXPECT_EQ(ids_of(part->index.collections), c.collections) << c.name;
    EXPECT_EQ(ids_of(part->index.libraries), c.libraries) << c.name;
    EXPECT_EQ(ids_of(part->index.archives), c.archives) << c.name;
    EXPECT_EQ(part->collection_name, c.collection_name) << c.name;
  }
  EXPECT_EQ(choose_backup_part(catalogue, {.archive_id = "arc-none"}).error(), "The Archive is not in this library.");
  EXPECT_EQ(choose_backup_part(catalogue, {.asset_id = "asset-9"}).error(), "The package is not in this Archive.");
  EXPECT_EQ(choose_backup_part(catalogue, {.archive_id = "arc-raw", .asset_id = "asset-1"}).error(),
            "The package is not in this Archive.");
}

struct WriterTest : ::testing::Test {
  CommandFixture program{{}, KeyStoreKind::kKeyring};
  SealedArchive archive{program};
  fs::path destination = program.make_folder("backups") / "first";

  Result<std::size_t> write(const BackupScope& scope = {}) {
    return write_backup(program.app().key_store, archive.root(), destination, scope);
  }
};

// One asset with its original: the receipt is byte-exact, each file is what the package folder holds, and the
// unlock key text is private.
TEST_F(WriterTest, WritesTheAssetsFilesAndAByteExactReceipt) {
  const auto content = media_of(300'000);
  archive.seal("a1", content);
  ASSERT_EQ(write({.archive_id = "arc-summer"}), 1u);

  const std::string index = file_bytes(destination / "index.json");
  const auto zip = open_package(archive.package("a1")).value();
  const auto unlock = open_original_key(program.app().key_store, archive.package("a1")).value();
  EXPECT_EQ(file_bytes(destination / "assets/a1/package.qvn"), text_of(zip));
  EXPECT_EQ(file_bytes(destination / "assets/a1/original.qvrproof"),
            file_bytes(archive.package("a1") / "original.qvrproof"));
  EXPECT_EQ(file_bytes(destination / "assets/a1/original.unlock"), unlock);
  struct stat info {};
  ASSERT_EQ(::stat((destination / "assets/a1/original.unlock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(list_folder(destination / "assets/a1"),
            (std::vector<std::string>{"original.qvrproof", "original.unlock", "package.qvn"}));

  const std::string receipt = file_bytes(destination / "receipt.json");
  const std::string expected =
      "{\n"
      "  \"collectionName\": \"Travel\",\n"
      "  \"createdAt\": \"" +
      created_at_of(receipt) +
      "\",\n"
      "  \"files\": [\n"
      "    {\n"
      "      \"path\": \"index.json\",\n"
      "      \"sha256\": \"" +
      sha256_hex(index) +
      "\"\n"
      "    },\n"
      "    {\n"
      "      \"path\": \"assets/a1/package.qvn\",\n"
      "      \"sha256\": \"" +
      sha256_hex(zip) +
      "\"\n"
      "    },\n"
      "    {\n"
      "      \"path\": \"assets/a1/original.qvrproof\",\n"
      "      \"sha256\": \"" +
      sha256_file(archive.package("a1") / "original.qvrproof")->sha256_hex +
      "\"\n"
      "    },\n"
      "    {\n"
      "      \"path\": \"assets/a1/original.unlock\",\n"
      "      \"sha256\": \"" +
      sha256_hex(unlock) +
      "\"\n"
      "    }\n"
      "  ],\n"
      "  \"kind\": \"zizarodudava-archive-backup\",\n"
      "  \"version\": 1\n"
      "}";
  EXPECT_EQ(receipt, expected);

  const auto backed_up = archive::parse_index(index).value();
  EXPECT_EQ(backed_up.assets, archive.catalogue().assets);  // every field, local path included
  EXPECT_EQ(ids_of(backed_up.archives), std::vector<std::string>{"arc-summer"});
}

// A backup carries every thumbnail inline, to the byte as it did before the thumbnail store: the same Archive backed
// up with its thumbnails inline (a store that cannot be written keeps them so) and from the store gives the same
// index.json and the same receipt.
TEST_F(WriterTest, ThumbnailsFromTheStoreGiveTheBackupOfInlineThumbnails) {
  for (const char* id : {"a1", "a2"}) {
    archive.seal(id, media_of(2000));
    const std::string thumbnail = media_of(50'000, id[1]);
    archive.catalogue().assets[0].thumbnail_data_url =
        archive::SharedText(jpeg_data_url(std::vector<std::uint8_t>(thumbnail.begin(), thumbnail.end())));
  }
  archive.save();
  const std::string inline_catalogue = file_bytes(archive.root() / "index.json");
  write_file(archive.root() / "thumbnails", "a file where the store would be");
  ASSERT_EQ(write(), 2u);
  EXPECT_EQ(file_bytes(archive.root() / "index.json"), inline_catalogue);
  const std::string inline_index = file_bytes(destination / "index.json");
  const std::string inline_receipt = file_bytes(destination / "receipt.json");

  // The upkeep of the start moves them into the store.
  fs::remove(archive.root() / "thumbnails");
  ASSERT_TRUE(archive::keep_up_catalogue(archive.root()));
  destination = destination.parent_path() / "second";
  ASSERT_EQ(write(), 2u);
  EXPECT_EQ(list_folder(archive.root() / "thumbnails"), (std::vector<std::string>{"a1.jpg", "a2.jpg"}));
  EXPECT_EQ(file_bytes(archive.root() / "index.json").find("data:image/jpeg"), std::string::npos);
  EXPECT_EQ(file_bytes(destination / "index.json"), inline_index);
  const std::string receipt = file_bytes(destination / "receipt.json");
  const std::string inline_created_at = created_at_of(inline_receipt);
  EXPECT_EQ(receipt, std::string(inline_receipt).replace(inline_receipt.find(inline_created_at),
                                                         inline_created_at.size(), created_at_of(receipt)));
  EXPECT_EQ(archive::parse_index(inline_index)->assets, archive.catalogue().assets);
}

// Old packages bring their plain copies; an original whose key cannot be opened comes without its unlock key.
TEST_F(WriterTest, BacksUpLegacyCopiesAndOriginalsWithoutTheirKey) {
  archive.seal_legacy("old", "plain bytes", "song.mp3");
  write_file(archive.package("old") / "media" / "extra.txt", "more");
  archive.seal_legacy("bare", "x", "photo.jpg");
  fs::remove(archive.package("bare") / "media" / "photo.jpg");  // an empty media folder lists nothing
  archive.seal("locked", "sealed bytes");
  write_file(archive.package("locked") / "original.key", "damaged");
  ASSERT_EQ(write(), 3u);

  const auto verified = check_backup(destination).value();
  std::vector<std::string> listed;
  for (const auto& [path, digest] : verified) listed.push_back(path);
  std::vector<std::string> media_names = list_folder(archive.package("old") / "media");
  EXPECT_EQ(listed, (std::vector<std::string>{"assets/bare/package.qvn", "assets/locked/original.qvrproof",
                                              "assets/locked/package.qvn", "assets/old/media/extra.txt",
                                              "assets/old/media/song.mp3", "assets/old/package.qvn", "index.json"}));
  EXPECT_EQ(file_bytes(destination / "assets/old/media/song.mp3"), "plain bytes");
  // The receipt lists the files in the order written: per asset (newest first) package, original, media.
  const std::string receipt = file_bytes(destination / "receipt.json");
  EXPECT_LT(receipt.find("assets/locked/package.qvn"), receipt.find("assets/locked/original.qvrproof"));
  EXPECT_LT(receipt.find("assets/locked/original.qvrproof"), receipt.find("assets/bare/package.qvn"));
  EXPECT_LT(receipt.find("assets/bare/package.qvn"), receipt.find("assets/old/package.qvn"));
  EXPECT_LT(receipt.find("assets/old/package.qvn"), receipt.find("assets/old/media/"));
}

TEST_F(WriterTest, AMediaFolderWithASubFolderFailsTheBackup) {
  archive.seal_legacy("old", "plain bytes", "song.mp3");
  fs::create_directory(archive.package("old") / "media" / "nested");
  EXPECT_EQ(write().error(), "Is a directory (os error 21)");
  EXPECT_FALSE(fs::exists(destination / "receipt.json"));
}

// A second backup into the same folder replaces what it lists and leaves the rest where it is: the chosen folder
// stays the very folder it was, with its permissions.
TEST_F(WriterTest, ReplacesAnOlderBackupAndKeepsTheOtherFilesInPlace) {
  archive.seal("a1", "first");
  ASSERT_EQ(write(), 1u);
  ::chmod(destination.c_str(), 0750);
  write_file(destination / "notes.txt", "mine");
  write_file(destination / "assets" / "a1" / "mine.txt", "also mine");
  struct stat before {};
  ASSERT_EQ(::lstat(destination.c_str(), &before), 0);
  archive.seal("a2", "second");
  ASSERT_EQ(write(), 2u);

  EXPECT_EQ(file_bytes(destination / "notes.txt"), "mine");
  EXPECT_EQ(file_bytes(destination / "assets" / "a1" / "mine.txt"), "also mine");
  EXPECT_EQ(file_bytes(destination / "receipt.json").find("notes.txt"), std::string::npos);
  EXPECT_EQ(check_backup(destination)->size(), 7u);
  EXPECT_EQ(list_folder(destination), (std::vector<std::string>{"assets", "index.json", "notes.txt", "receipt.json"}));
  EXPECT_EQ(list_folder(destination.parent_path()), std::vector<std::string>{"first"});
  struct stat after {};
  ASSERT_EQ(::lstat(destination.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 0777, 0750u);
}

// Whatever stands where the new backup puts a file and is not the older backup's file, by its digest, is the
// user's: a link (never written through), a folder, a file of the user's or an older file the user changed. The
// backup is refused naming it, before anything of the older backup moves, and nothing of the run is left.
TEST_F(WriterTest, RefusesToReplaceWhatIsNotTheOlderBackups) {
  archive.seal("a1", "first");
  archive.seal("a2", "second");
  const fs::path elsewhere = program.make_folder("elsewhere");
  const struct {
    const char* name;
    std::function<void(const fs::path&)> plant;
    std::string named;
  } cases[] = {
      {"link where a folder goes", [&](const fs::path& d) { fs::create_directory_symlink(elsewhere, d / "assets/a2"); },
       "assets/a2"},
      {"file of the user's", [](const fs::path& d) { write_file(d / "assets/a2/package.qvn", "mine"); },
       "assets/a2/package.qvn"},
      {"folder where a file goes", [](const fs::path& d) { write_file(d / "assets/a2/package.qvn/inside", "mine"); },
       "assets/a2/package.qvn"},
      {"older file changed", [](const fs::path& d) { write_file(d / "assets/a1/original.qvrproof", "edited"); },
       "assets/a1/original.qvrproof"},
  };
  for (const auto& c : cases) {
    destination = program.make_folder("backups") / c.name;
    ASSERT_EQ(write({.asset_id = "a1"}), 1u) << c.name;
    c.plant(destination);
    const auto before = tree_bytes(destination);
    const auto written = write();
    ASSERT_FALSE(written) << c.name;
    EXPECT_EQ(written.error(), "This folder already holds its own " + c.named +
                                   ", which is not from an Archive backup. Choose another folder for the backup.")
        << c.name;
    EXPECT_EQ(tree_bytes(destination), before) << c.name;
    EXPECT_TRUE(list_folder(elsewhere).empty()) << c.name;
  }
  EXPECT_EQ(testing::backup_record_files(program.data_dir()), std::vector<std::string>{});
}

// One folder, two Archives: a backup that does not hold the Archive the folder's backup holds would replace that
// backup, maybe its only one. It is refused naming that Archive, and the folder keeps its backup whole; a backup of
// the same Archive, grown since, of a scope that holds it too, or holding its files under another Archive, replaces
// it as before.
TEST_F(WriterTest, ABackupOfAnotherArchiveLeavesTheOneTheFolderHolds) {
  archive.seal("s1", "summer one");
  archive.seal("r1", "raw one", "clip.mov", "arc-raw");
  ASSERT_EQ(write({.archive_id = "arc-summer"}), 1u);
  const auto before = tree_bytes(destination);
  const auto refusal = [](const std::string& name) {
    return "This folder already holds the backup of " + name + ", another Archive. Choose another folder for the backup.";
  };
  for (const BackupScope& other : {BackupScope{.archive_id = "arc-raw"}, BackupScope{.archive_id = "arc-welcome"},
                                   BackupScope{.asset_id = "r1"}}) {
    const auto written = write(other);
    EXPECT_EQ(written ? "written" : written.error(), refusal("Summer"));
    EXPECT_EQ(tree_bytes(destination), before);
  }
  EXPECT_TRUE(testing::restore_elsewhere(destination, program.make_folder("computer")).starts_with("restored 1: s1"));
  EXPECT_EQ(testing::backup_record_files(program.data_dir()), std::vector<std::string>{});

  archive.seal("s2", "summer two");
  EXPECT_EQ(write({.archive_id = "arc-summer"}), 2u);
  EXPECT_EQ(write({.collection_id = "col-travel"}), 3u);
  EXPECT_EQ(write(), 3u);
  EXPECT_EQ(write({.archive_id = "arc-raw"}).error(), refusal("Summer"));

  // Summer's files under another Archive (moved there, or restored into it) come again with it: nothing is lost.
  for (archive::Asset& asset : archive.catalogue().assets) {
    if (asset.archive_id == "arc-summer") asset.archive_id = "arc-raw";
  }
  archive.save();
  EXPECT_EQ(write({.archive_id = "arc-raw"}), 3u);
  EXPECT_EQ(check_backup(destination)->size(), 1 + 3 * 3u);
}

// Another program's backup of another Archive lands in the folder while ours is written, after our first look at it:
// the look again under the folder's lock refuses ours before anything moves, and their backup stays whole.
TEST_F(WriterTest, ABackupOfAnotherArchiveThatLandsMeanwhileIsKept) {
  archive.seal("s1", "summer one");
  archive.seal("r1", "raw one", "clip.mov", "arc-raw");
  const fs::path theirs = program.make_folder("their backups") / "raw";
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), theirs, {.archive_id = "arc-raw"}), 1u);
  const auto landed = tree_bytes(theirs);
  const auto land_theirs = [&](const std::string& step) {
    if (step == "made the staging folder") fs::copy(theirs, destination, fs::copy_options::recursive);
  };
  const auto written =
      write_backup(program.app().key_store, archive.root(), destination, {.archive_id = "arc-summer"}, land_theirs);
  EXPECT_EQ(written ? "written" : written.error(),
            "This folder already holds the backup of Raw, another Archive. Choose another folder for the backup.");
  EXPECT_EQ(tree_bytes(destination), landed);
  EXPECT_EQ(testing::backup_record_files(program.data_dir()), std::vector<std::string>{});
}

// A backup that fails part-way, or a drive that fills up, leaves the older backup in the folder whole.
TEST_F(WriterTest, AFailedBackupLeavesTheOlderOneRestorable) {
  archive.seal("a1", "first");
  ASSERT_EQ(write(), 1u);
  const std::string index_before = file_bytes(destination / "index.json");
  archive.catalogue().assets[0].title = "Edited";
  archive.seal_legacy("old", "plain bytes", "song.mp3");
  fs::create_directory(archive.package("old") / "media" / "nested");
  archive.save();

  EXPECT_EQ(write().error(), "Is a directory (os error 21)");
  EXPECT_TRUE(check_backup(destination)) << check_backup(destination).error();
  EXPECT_EQ(file_bytes(destination / "index.json"), index_before);
  EXPECT_EQ(list_folder(destination.parent_path()), std::vector<std::string>{"first"});
  EXPECT_EQ(list_folder(destination), (std::vector<std::string>{"assets", "index.json", "receipt.json"}));
  EXPECT_EQ(testing::backup_record_files(program.data_dir()), std::vector<std::string>{});
}

// A second backup killed just before each change it makes to its folders (each folder made, rename and removal,
// the writing of its files between them): the folder holds a whole backup, the older or the newer, and the next
// backup clears what the killed one left beside it.
TEST(BackupWriter, ABackupKilledAtAnyChangeLeavesAWholeBackup) {
  CommandFixture program;  // the scripted key store: the killed child backs up with a copy of it
  SealedArchive archive{program};
  const fs::path destination = program.make_folder("backups") / "first";
  archive.seal("a1", media_of(20'000));
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), destination, {}), 1u);
  int change = 1;
  for (bool killed = true; killed; ++change) {
    archive.catalogue().assets[0].title = "Edit " + std::to_string(change);
    archive.save();
    killed = testing::kill_backup_at_change(program.app().key_store, archive.root(), destination, change);
    EXPECT_TRUE(check_backup(destination)) << "killed before change " << change;
  }
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), destination, {}), 1u);
  EXPECT_EQ(list_folder(destination.parent_path()), std::vector<std::string>{"first"});
  EXPECT_EQ(list_folder(destination), (std::vector<std::string>{"assets", "index.json", "receipt.json"}));
  EXPECT_EQ(testing::backup_record_files(program.data_dir()), std::vector<std::string>{});
}

// Folders named like the program's own work, beside or inside the chosen folder, that no record of this program
// names are the user's, whatever they hold: a look-alike of a checked backup with a receipt listing the user's file
// names is never moved over the user's files, nor any such folder removed or emptied.
TEST_F(WriterTest, LeavesFoldersNoRecordNamesAsTheyAre) {
  archive.seal("a1", "first");
  write_file(destination / "thesis.txt", "my thesis");
  write_file(destination / "photos/wedding.jpg", "our wedding");
  ASSERT_EQ(write(), 1u);
  const std::string uuid = "0b9e5b62-3f4c-4f0e-9a51-4f1b7d2c8e10";
  std::vector<BackupFile> listed;
  for (const char* file : {"thesis.txt", "photos/wedding.jpg"}) {
    for (const std::string& look_alike : {".backup-checked-" + uuid, ".backup-new-" + uuid}) {
      write_file(destination / look_alike / file, std::string("not ") + file);
      write_file(destination / look_alike / ".replaced" / file, "put aside");
    }
    listed.push_back({file, sha256_hex("not " + std::string(file))});
  }
  for (const std::string& look_alike : {".backup-checked-" + uuid, ".backup-new-" + uuid}) {
    write_file(destination / look_alike / "receipt.json", serialize_receipt({std::nullopt, "then", listed}));
  }
  for (const std::string& beside : {".first.backup-" + uuid, ".first.backup-" + uuid + ".new"}) {
    write_file(destination.parent_path() / beside / "index.json", "older");
    write_file(destination.parent_path() / beside / "notes.txt", "mine");
  }
  const auto inside = tree_bytes(destination);
  const auto beside = tree_bytes(destination.parent_path());

  archive.seal("a2", "second");
  ASSERT_EQ(write(), 2u);
  ASSERT_EQ(write(), 2u);
  // Everything but the backup itself is as it was.
  const auto kept = [](const auto& before, const auto& after, const std::function<bool(const std::string&)>& backup) {
    for (const auto& [path, bytes] : before) {
      const auto now = after.find(path);
      if (!backup(path)) {
        EXPECT_TRUE(now != after.end() && now->second == bytes) << path;
      }
    }
  };
  kept(inside, tree_bytes(destination), [](const std::string& path) {
    return path.starts_with("assets") || path == "index.json" || path == "receipt.json";
  });
  kept(beside, tree_bytes(destination.parent_path()), [](const std::string& path) { return path.starts_with("first"); });
  EXPECT_EQ(check_backup(destination)->size(), 7u);
}

// A chosen folder that is a link gets the backup in the folder it names, and a second one replaces it there.
TEST_F(WriterTest, AChosenFolderThatIsALinkGetsTheBackupInTheFolderItNames) {
  archive.seal("a1", "first");
  const fs::path real = program.make_folder("real");
  fs::create_directory_symlink(real, destination);
  ASSERT_EQ(write(), 1u);
  archive.seal("a2", "second");
  ASSERT_EQ(write(), 2u);
  EXPECT_TRUE(fs::is_symlink(destination));
  EXPECT_EQ(check_backup(real)->size(), 7u);
  EXPECT_EQ(list_folder(real), (std::vector<std::string>{"assets", "index.json", "receipt.json"}));
  EXPECT_EQ(list_folder(destination.parent_path()), std::vector<std::string>{"first"});
}

// A folder holding an index.json or receipt.json that no backup wrote (a web site, documents) is refused before
// anything is written: only an earlier backup's receipt lets a backup replace them.
TEST_F(WriterTest, RefusesAFolderWhoseIndexOrReceiptIsNotABackups) {
  archive.seal("a1", "first");
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string named;
  };
  const Case cases[] = {
      {"web site", {{"index.json", R"({"pages": []})"}, {"style.css", "body {}"}}, "index.json"},
      {"another kind of receipt", {{"receipt.json", R"({"kind": "shop-order", "files": []})"}}, "receipt.json"},
      {"receipt that is no JSON", {{"receipt.json", "Paid, thank you"}, {"index.json", "{}"}}, "receipt.json"},
      {"backup's receipt with made-up digests",
       {{"receipt.json", serialize_receipt({std::nullopt, "then",
                                            {{"index.json", std::string(64, 'a')}, {"notes.txt", std::string(64, 'b')}}})},
        {"index.json", R"({"my": "index"})"},
        {"notes.txt", "mine"}},
       "index.json"},
      {"backup's receipt not listing the index",
       {{"receipt.json", serialize_receipt({std::nullopt, "then", {}})}, {"index.json", "{}"}},
       "index.json"},
      {"backup's receipt without its index", {{"receipt.json", serialize_receipt({std::nullopt, "then", {}})}},
       "receipt.json"},
  };
  for (const Case& c : cases) {
    destination = program.make_folder("backups") / c.name;
    for (const auto& [name, content] : c.files) write_file(destination / name, content);
    const auto written = write();
    ASSERT_FALSE(written) << c.name;
    EXPECT_EQ(written.error(), "This folder already holds its own " + c.named +
                                   ", which is not from an Archive backup. Choose another folder for the backup.")
        << c.name;
    std::vector<std::string> names;
    for (const auto& [name, content] : c.files) {
      names.push_back(name);
      EXPECT_EQ(file_bytes(destination / name), content) << c.name;
    }
    std::ranges::sort(names);
    EXPECT_EQ(list_folder(destination), names) << c.name;
  }
}

// Without the right to override permissions, as an ordinary user: a folder of the user's that cannot be written stays
// where it is with all it holds. Carried out of the way, it could not come back, and what could be removed was.
TEST_F(WriterTest, TheUsersFilesStayInPlaceEvenInAFolderThatCannotBeWritten) {
  archive.seal("a1", "first");
  ASSERT_EQ(write(), 1u);
  const std::vector<std::string> photos = {"a.jpg", "trip/b.jpg", "trip/c.jpg"};
  for (const std::string& photo : photos) write_file(destination / "photos" / photo, photo);
  ASSERT_EQ(::chmod((destination / "photos").c_str(), 0555), 0);
  archive.seal("a2", "second");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!drop_permission_override()) ::_exit(2);
    zd::testing::ScriptedKeyStore own_store;
    const auto written = write_backup(own_store, archive.root(), destination, {});
    ::_exit(written && *written == 2 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod((destination / "photos").c_str(), 0755);
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "the permission override cannot be dropped here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (const std::string& photo : photos) EXPECT_EQ(file_bytes(destination / "photos" / photo), photo);
  EXPECT_TRUE(check_backup(destination));
  EXPECT_EQ(list_folder(destination), (std::vector<std::string>{"assets", "index.json", "photos", "receipt.json"}));
  EXPECT_EQ(list_folder(destination.parent_path()), std::vector<std::string>{"first"});
}

// A backup inside the Archive would replace index.json and the package envelopes with its own files.
TEST_F(WriterTest, RefusesADestinationInsideTheArchiveBeforeWritingAnything) {
  archive.seal("a1", "first");
  const fs::path storage = program.make_folder("drive");
  fs::create_directories(storage / "ZizaroduDava Archive");
  archive.catalogue().archives[2].storage_path = storage.native();
  archive.save();
  const std::string index_before = file_bytes(archive.root() / "index.json");
  const std::string envelope_before = file_bytes(archive.package("a1") / "package.qvn");
  fs::create_directory_symlink(archive.root() / "assets", program.make_folder("links") / "to-assets");

  for (const fs::path& inside : {archive.root(), archive.root() / "assets", archive.root() / "new" / "deeper",
                                 storage / "ZizaroduDava Archive" / "x", program.make_folder("links") / "to-assets"}) {
    destination = inside;
    EXPECT_EQ(write().error(), "Choose a folder outside the Archive for the backup.") << inside;
  }
  EXPECT_EQ(file_bytes(archive.root() / "index.json"), index_before);
  EXPECT_EQ(file_bytes(archive.package("a1") / "package.qvn"), envelope_before);
  EXPECT_FALSE(fs::exists(archive.root() / "new"));
  destination = storage / "beside";  // the same drive, outside the Archive's folder
  EXPECT_EQ(write(), 1u);
}

TEST_F(WriterTest, RefusesUnknownIdsAndUnsafeAssetIdsBeforeWritingAnything) {
  archive.seal("a1", "first");
  EXPECT_EQ(write({.archive_id = "arc-none"}).error(), "The Archive is not in this library.");
  EXPECT_EQ(write({.asset_id = "a9"}).error(), "The package is not in this Archive.");
  archive.catalogue().assets[0].id = "../a1";
  archive.save();
  EXPECT_EQ(write().error(), "The package is not in this Archive.");
  EXPECT_FALSE(fs::exists(destination));
}

}  // namespace
}  // namespace zd::backup
