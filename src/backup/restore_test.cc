#include "backup/restore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "archive/drives.h"
#include "archive/package_dirs.h"
#include "archive/storage_identity.h"
#include "backup/backup_format.h"
#include "backup/backup_writer.h"
#include "backup/package_staging.h"
#include "backup/restore_journal.h"
#include "backup/testing/sealed_archive.h"
#include "base/testing/folder_changes.h"
#include "base/testing/temp_dir.h"
#include "base/testing/look_alike_drives.h"
#include "base/testing/loop_drive.h"
#include "base/testing/private_mounts.h"
#include "base/testing/second_user.h"
#include "base/testing/tmpfs_drive.h"
#include "commands/testing/catalogue_files.h"
#include "keys/scripted_key_store.h"
#include "moves/asset_moves.h"
#include "moves/move_journal.h"
#include "original/originals.h"
#include "package/package_entries.h"
#include "package/package_envelope.h"
#include "package/package_key.h"
#include "util/file_digest.h"
#include "util/file_identity.h"
#include "util/folder_below.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::media_of;
using testing::SealedArchive;
using zd::testing::CommandFixture;
using zd::testing::file_bytes;
using zd::testing::KeyStoreKind;
using zd::testing::read_catalogue;
using zd::testing::write_file;

std::vector<std::string> record_ids(const auto& records) {
  std::vector<std::string> ids;
  for (const auto& record : records) ids.push_back(record.id);
  return ids;
}

// The program's journals of unfinished work, in its data folder; with `root`, those for that Archive root only.
std::vector<std::string> journals_of(const CommandFixture& program, const std::optional<fs::path>& root = {}) {
  const fs::path folder = program.data_dir() / "journals";
  std::vector<std::string> names;
  // The root as a journal names it: by its file system's UUID and inode, else by device and inode.
  std::string identity;
  if (root) {
    const std::string uuid = file_system_uuid(open_folders_below(*root, {}).get());
    identity = uuid.empty() ? identity_text(folder_identity(*root).value())
                            : uuid + "/" + std::to_string(folder_identity(*root)->inode);
    identity += '\0';
  }
  for (const std::string& name : zd::testing::list_folder(folder)) {
    if (file_bytes(folder / name).find(identity) != std::string::npos) names.push_back(name);
  }
  return names;
}

// Every path under `folder`, relative and sorted: what a run left behind.
std::vector<std::string> tree_of(const fs::path& folder) {
  std::vector<std::string> paths;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    paths.push_back(entry->path().lexically_relative(folder).native());
  }
  std::ranges::sort(paths);
  return paths;
}

// A program whose Archive holds real sealed packages, and a backup folder that outlives it.
struct RestoreTest : ::testing::Test {
  zd::testing::TempDir kept;
  std::optional<CommandFixture> program{std::in_place, std::vector<ScriptedAnswer>{}, KeyStoreKind::kKeyring};
  std::optional<SealedArchive> archive{std::in_place, *program};
  fs::path backup = kept / "backup";

  KeyStore& store() { return program->app().key_store; }

  void back_up(const BackupScope& scope = {}) {
    const auto written = write_backup(store(), archive->root(), backup, scope);
    ASSERT_TRUE(written) << written.error();
  }

  // Replaces a file of the backup and the digest its receipt lists for it, so that the check still passes.
  void rewrite_entry(const std::string& relative, const std::string& content) {
    const std::string old_digest = sha256_hex(file_bytes(backup / relative));
    write_file(backup / relative, content);
    std::string receipt = file_bytes(backup / "receipt.json");
    receipt.replace(receipt.find(old_digest), old_digest.size(), sha256_hex(content));
    write_file(backup / "receipt.json", receipt);
  }

  void edit_backup_index(const std::function<void(json&)>& edit) {
    json index = json::parse(file_bytes(backup / "index.json"));
    edit(index);
    rewrite_entry("index.json", index.dump(2));
  }

  // A second Archive root on this computer, holding the sample catalogue without assets.
  fs::path other_root(std::function<void(archive::ArchiveIndex&)> edit = {}) {
    const fs::path root = kept / "other";
    auto catalogue = zd::testing::sample_catalogue();
    catalogue.assets.clear();
    if (edit) edit(catalogue);
    zd::testing::write_catalogue(root, catalogue);
    return root;
  }

  Result<std::size_t> restore(const fs::path& root, std::optional<std::string> target = std::nullopt) {
    return restore_backup(store(), root, backup, target);
  }

  // Another computer: a fresh program whose keyring has no original-wrap key yet.
  void move_to_another_computer() {
    archive.reset();
    testing::forget_original_wrap_key(store());
    program.reset();
    program.emplace(std::vector<ScriptedAnswer>{}, KeyStoreKind::kKeyring);
  }

  // A backup of "a1" and "a2" whose restore a limit of 1 MiB on the size of a file stops only at the catalogue's
  // save, once the packages are in place: its thumbnails make index.json larger, as no package file is.
  void back_up_two_with_large_thumbnails() {
    archive->seal("a1", "one");
    archive->seal("a2", "two");
    back_up();
    edit_backup_index([](json& index) {
      for (json& asset : index["assets"]) asset["thumbnailDataUrl"] = std::string(2 << 20, 'a');
    });
  }

  // The restore in a child process that the file size limit kills at the catalogue's save.
  void restore_killed_once_placed(const fs::path& root, std::optional<std::string> target = std::nullopt) {
    const std::string index_before = file_bytes(root / "index.json");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit limit{1 << 20, 1 << 20};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      zd::testing::ScriptedKeyStore own_store;
      (void)restore_backup(own_store, root, backup, target);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_EQ(file_bytes(root / "index.json"), index_before);
  }

  std::string extracted(const fs::path& root, const std::string& id) {
    const fs::path destination = kept / "extracted" / id;
    const auto opened = original::extract_original(store(), root, id, destination);
    if (!opened) return "not extracted: " + opened.error();
    return file_bytes(destination);
  }
};

TEST_F(RestoreTest, RestoresOnAnotherComputerWithEveryRecordAndOriginal) {
  const auto first = media_of(200'000, 1), legacy = media_of(50'000, 2), anchored = media_of(70'000, 3);
  archive->seal("a1", first, "clip.mov", "arc-summer");
  archive->seal_legacy("l1", legacy, "old.mov", "arc-raw");
  archive->seal("a2", anchored, "photo.jpg", "arc-summer");
  archive->edit_records("a2", [](PackageRecords& records) {
    records.certificate["sealStatus"] = "anchored-polygon";
    records.certificate["anchorReference"] = "0xabc";
    records.receipt["chain_tx_hash"] = "0xabc";
  });
  auto& anchored_asset = archive->catalogue().assets.front();
  anchored_asset.seal_status = "anchored-polygon";
  anchored_asset.anchor_reference = "0xabc";
  anchored_asset.title = "Kept";
  archive->save();
  const std::string old_key = file_bytes(archive->package("a1") / "package.key");
  back_up();

  move_to_another_computer();
  const fs::path root = program->default_archive_root();
  ASSERT_EQ(restore(root), 3u);

  const auto catalogue = read_catalogue(root);
  EXPECT_EQ(record_ids(catalogue.assets), (std::vector<std::string>{"a1", "l1", "a2"}));  // the last restored first
  for (const auto& asset : catalogue.assets) {
    EXPECT_EQ(asset.origin, "backup-restore") << asset.id;
    EXPECT_EQ(asset.seal_status, "sealed-local") << asset.id;
    EXPECT_EQ(asset.anchor_reference, std::nullopt) << asset.id;
    EXPECT_EQ(asset.local_path, std::nullopt) << asset.id;
  }
  EXPECT_EQ(catalogue.assets[2].title, "Kept");
  EXPECT_EQ(catalogue.assets[0].archive_id, "arc-summer");
  const auto collections = record_ids(catalogue.collections);
  EXPECT_EQ(std::ranges::count(collections, "col-travel"), 1);
  EXPECT_EQ(std::ranges::count(record_ids(catalogue.libraries), "lib-trips"), 1);
  EXPECT_EQ(std::ranges::count(record_ids(catalogue.archives), "arc-raw"), 1);

  const fs::path a1 = root / "assets" / "a1";
  EXPECT_NE(file_bytes(a1 / "package.key"), old_key);
  EXPECT_EQ(extracted(root, "a1"), first);
  EXPECT_EQ(extracted(root, "l1"), legacy);  // the plain copy became an encrypted original
  EXPECT_FALSE(fs::exists(root / "assets" / "l1" / "media"));
  EXPECT_EQ(extracted(root, "a2"), anchored);
  const auto zip = open_package(root / "assets" / "a2").value();
  const json certificate = read_package_json(zip, "certificate.json").value();
  EXPECT_EQ(certificate["sealStatus"], "sealed-local");
  EXPECT_TRUE(certificate["anchorReference"].is_null());
  EXPECT_FALSE(read_package_json(zip, "receipt.json").value().contains("chain_tx_hash"));
  EXPECT_EQ(tree_of(root / "assets").size(), 3u + 3 * 4);  // three folders, four files each, no staging

  const std::string index_after = file_bytes(root / "index.json");
  EXPECT_EQ(restore(root), 0u);
  EXPECT_EQ(read_catalogue(root).assets, catalogue.assets);
}

// Into a target Archive: every asset is filed there, and an id the run already restored, in any letter case, is
// restored once.
TEST_F(RestoreTest, FilesEveryAssetInTheTargetArchiveOnce) {
  archive->seal("a1", "first");
  archive->seal("a2", "second");
  back_up();
  edit_backup_index([](json& index) {
    json again = index["assets"][1];
    json upper = again;
    upper["id"] = "A1";
    index["assets"].push_back(again);
    index["assets"].push_back(upper);
  });
  const fs::path root = other_root();
  ASSERT_EQ(restore(root, "arc-welcome"), 2u);
  const auto catalogue = read_catalogue(root);
  EXPECT_EQ(record_ids(catalogue.assets), (std::vector<std::string>{"a1", "a2"}));
  for (const auto& asset : catalogue.assets) {
    EXPECT_EQ(asset.archive_id, "arc-welcome");
    EXPECT_EQ(asset.collection_id, "col-general");
  }
  EXPECT_EQ(catalogue.collections, zd::testing::sample_catalogue().collections);  // nothing merged
  EXPECT_EQ(extracted(root, "a1"), "first");
}

// Assets whose package cannot be trusted are skipped; an original without a usable unlock key or a plain copy
// that does not match is left out, and the asset is still restored.
TEST_F(RestoreTest, SkipsBadPackagesAndRestoresAssetsWithoutBadOriginals) {
  archive->seal("long-unlock", "one");
  archive->seal("not-text", "two");
  archive->seal_legacy("mismatch", "plain", "old.mov");
  archive->seal_legacy("legacy", "plain two", "old.mov");
  archive->seal("no-digest", "three");
  archive->edit_records("no-digest", [](PackageRecords& records) { records.manifest["sha256"] = "nope"; });
  archive->seal("bad-certificate", "four");
  archive->edit_records("bad-certificate", [](PackageRecords& records) { records.certificate = json::array(); });
  archive->seal("no-zip", "five");
  back_up();
  rewrite_entry("assets/long-unlock/original.unlock", std::string(257, 'k'));
  rewrite_entry("assets/not-text/original.unlock", "\xff\xfe");
  rewrite_entry("assets/mismatch/media/old.mov", "other bytes");
  rewrite_entry("assets/no-zip/package.qvn", "not a zip");

  const fs::path root = other_root();
  const auto restored = restore(root);
  ASSERT_TRUE(restored) << restored.error();
  ASSERT_EQ(*restored, 4u);
  const auto catalogue = read_catalogue(root);
  EXPECT_EQ(record_ids(catalogue.assets), (std::vector<std::string>{"long-unlock", "not-text", "mismatch", "legacy"}));
  for (const char* id : {"long-unlock", "not-text"}) {
    EXPECT_TRUE(fs::exists(root / "assets" / id / "original.qvrproof")) << id;
    EXPECT_FALSE(fs::exists(root / "assets" / id / "original.key")) << id;
  }
  EXPECT_EQ(zd::testing::list_folder(root / "assets" / "mismatch"),
            (std::vector<std::string>{"package.key", "package.qvn"}));
  EXPECT_EQ(extracted(root, "legacy"), "plain two");
}

// The backup's own filing joins the catalogue by id only: local records stay as they are, an appended Archive
// keeps its packages in the Archive root whatever storage folder the backup names.
TEST_F(RestoreTest, MergesTheBackupsFilingWithoutChangingLocalRecords) {
  archive->seal("a1", "travel", "clip.mov", "arc-summer");
  archive->seal("a2", "general", "clip.mov", "arc-welcome");
  back_up();
  edit_backup_index([](json& index) {
    for (json& record : index["archives"]) {
      record["storagePath"] = "/";
      record["storageLocationId"] = "loc-1";
      record["originalsFolder"] = "/";
    }
  });
  const fs::path root = other_root([](archive::ArchiveIndex& catalogue) {
    catalogue.collections[1].name = "Mine";                      // col-travel, held here already
    catalogue.collections.erase(catalogue.collections.begin());  // col-general, not here
    std::erase_if(catalogue.archives, [](const archive::Archive& a) { return a.id != "arc-raw"; });
    std::erase_if(catalogue.libraries, [](const archive::Library& l) { return l.id != "lib-home"; });
  });
  ASSERT_EQ(restore(root), 2u);
  const auto catalogue = read_catalogue(root);
  EXPECT_EQ(record_ids(catalogue.collections), (std::vector<std::string>{"col-travel", "col-general"}));
  EXPECT_EQ(catalogue.collections[0].name, "Mine");
  EXPECT_EQ(record_ids(catalogue.libraries), std::vector<std::string>{"lib-home"});  // lib-trips came with no collection
  EXPECT_EQ(record_ids(catalogue.archives), (std::vector<std::string>{"arc-raw", "arc-welcome", "arc-summer"}));
  for (const auto& record : catalogue.archives) {
    EXPECT_EQ(record.storage_path, std::nullopt) << record.id;
    EXPECT_EQ(record.storage_location_id, std::nullopt) << record.id;
    EXPECT_EQ(record.originals_folder, std::nullopt) << record.id;
  }
  EXPECT_EQ(extracted(root, "a1"), "travel");
}

// Refusals after the check leave the Archive as it was: index.json, and no folder of the run.
TEST_F(RestoreTest, RefusalsLeaveTheArchiveAsItWas) {
  archive->seal("a1", "first");
  archive->seal("a2", "second");
  back_up();
  const fs::path root =
      other_root([](archive::ArchiveIndex& catalogue) { catalogue.archives[2].storage_path = "/nowhere/drive"; });
  fs::create_directories(root / "assets" / "a1");
  write_file(root / "assets" / "a1" / "mine.txt", "orphan");
  const auto before = tree_of(root);
  const std::string index_before = file_bytes(root / "index.json");

  const struct {
    std::optional<std::string> target;
    std::string expected;
  } cases[] = {
      {"arc-raw", "This Archive's drive is not connected."},
      {"arc-none", "The Archive is not in this library."},
      {std::nullopt,
       (root / "assets" / "a1").native() + " already holds a package, so the backup was not restored over it."},
      {"", (root / "assets" / "a1").native() + " already holds a package, so the backup was not restored over it."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(restore(root, c.target).error(), c.expected) << c.target.value_or("none");
    EXPECT_EQ(file_bytes(root / "index.json"), index_before);
    EXPECT_EQ(tree_of(root), before);
  }
}

TEST_F(RestoreTest, ADamagedBackupIsRefusedBeforeAnythingIsWritten) {
  archive->seal("a1", "first");
  back_up();
  const fs::path root = other_root();
  const auto before = tree_of(root);
  std::string proof = file_bytes(backup / "assets/a1/original.qvrproof");
  proof[proof.size() / 2] ^= 0x20;
  write_file(backup / "assets/a1/original.qvrproof", proof);
  EXPECT_EQ(restore(root).error(), "The backup failed its integrity check on assets/a1/original.qvrproof.");
  fs::remove(backup / "assets/a1/original.qvrproof");
  fs::create_symlink(archive->package("a1") / "original.qvrproof", backup / "assets/a1/original.qvrproof");
  EXPECT_EQ(restore(root).error(),
            "The backup entry " + (backup / "assets/a1/original.qvrproof").native() + " is not a plain file.");
  fs::remove(backup / "assets/a1/original.qvrproof");
  fs::copy_file(archive->package("a1") / "original.qvrproof", backup / "assets/a1/original.qvrproof");
  rewrite_entry("index.json", R"({"assets": [)");
  EXPECT_EQ(restore(root).error(), "This backup's index is damaged.");
  EXPECT_EQ(tree_of(root), before);
}

// A file swapped in after the check, though itself a good backup file, is refused rather than used.
TEST_F(RestoreTest, AFileSwappedAfterTheCheckIsRefused) {
  archive->seal("a1", "first");
  archive->seal("a2", "second");
  back_up();
  const fs::path root = other_root();
  const auto before = tree_of(root);
  const std::string index_before = file_bytes(root / "index.json");
  json renamed = json::parse(file_bytes(backup / "index.json"));
  for (json& asset : renamed["assets"]) asset["filename"] = "swapped.jpg";

  const struct {
    std::string listed;
    std::string swapped_in;
  } cases[] = {
      {"index.json", renamed.dump(2)},
      {"assets/a1/package.qvn", file_bytes(backup / "assets/a2/package.qvn")},
      {"assets/a1/original.qvrproof", file_bytes(backup / "assets/a2/original.qvrproof")},
  };
  for (const auto& c : cases) {
    const auto verified = check_backup(backup);
    ASSERT_TRUE(verified) << verified.error();
    const std::string kept_bytes = file_bytes(backup / c.listed);
    write_file(kept / "swap", c.swapped_in);
    fs::rename(kept / "swap", backup / c.listed);
    EXPECT_EQ(restore_checked_backup(store(), root, {backup, *verified}, std::nullopt).error(),
              "The backup failed its integrity check on " + c.listed + ".");
    EXPECT_EQ(file_bytes(root / "index.json"), index_before) << c.listed;
    EXPECT_EQ(tree_of(root), before) << c.listed;
    write_file(backup / c.listed, kept_bytes);
  }
  EXPECT_EQ(restore(root).value(), 2u);
}

// Killed once its first package is staged, a restore leaves index.json as it was; the next one clears the staging and
// restores all.
TEST_F(RestoreTest, ARestoreKilledPartWayLeavesTheCatalogueAndTheNextRestoresAll) {
  archive->seal("a1", "one");
  archive->seal("a2", "two");
  back_up();
  const fs::path root = other_root();
  const std::string index_before = file_bytes(root / "index.json");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Its second package's folder made: the first is written whole.
    tell_staging_steps_for_tests([staged = 0](std::string_view step) mutable {
      if (step == "staged" && ++staged == 2) ::raise(SIGKILL);
    });
    zd::testing::ScriptedKeyStore own_store;
    (void)restore_backup(own_store, root, backup, std::nullopt);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the restore ended before it could be killed";
  EXPECT_TRUE(std::ranges::any_of(tree_of(root / "assets"), [](const std::string& path) {
    return path.starts_with(".restore-") && path.ends_with("package.qvn");
  }));
  EXPECT_EQ(file_bytes(root / "index.json"), index_before);

  ASSERT_EQ(restore(root), 2u);
  EXPECT_EQ(zd::testing::list_folder(root / "assets"), (std::vector<std::string>{"a1", "a2"}));
  EXPECT_EQ(extracted(root, "a2"), "two");
}

// Killed after its packages are in place and before the catalogue is saved, a restore leaves them journalled: the
// next run takes them back and restores everything.
TEST_F(RestoreTest, ARestoreKilledBetweenPlacingAndSavingIsUndoneByTheNextRun) {
  back_up_two_with_large_thumbnails();
  const fs::path root = other_root();
  restore_killed_once_placed(root);
  EXPECT_TRUE(fs::is_directory(root / "assets" / "a1") && fs::is_directory(root / "assets" / "a2"));

  ASSERT_EQ(restore(root), 2u);
  EXPECT_EQ(extracted(root, "a1"), "one");
  EXPECT_EQ(extracted(root, "a2"), "two");
  EXPECT_EQ(zd::testing::list_folder(root / "assets"), (std::vector<std::string>{"a1", "a2"}));
  EXPECT_EQ(journals_of(*program), std::vector<std::string>{});
}

// A journal is the program's own record, in its data folder: one planted in the Archive folder is never read, and only
// the folders a journal names with their tokens go, in a storage folder proven its own: neither another folder at a
// staging folder's place nor a link where "ZizaroduDava Archive" should be leads a removal anywhere.
TEST_F(RestoreTest, AJournalRemovesNothingButTheFoldersItNames) {
  archive->seal("a1", "one");
  back_up();
  const fs::path root = archive->root();
  const fs::path outside = kept / "outside";
  write_file(outside / "Documents" / "mine.txt", "mine");
  write_file(outside / "assets" / "IMG_0003" / "mine.txt", "mine");
  const fs::path drive = kept / "drive";
  fs::create_directories(drive);
  fs::create_directory_symlink(outside, drive / "ZizaroduDava Archive");
  std::string planted = "ZDRS3\n";
  for (const std::string& field : std::vector<std::string>{"placed", "", "arc-summer", "..", "0:0"}) {
    planted += field + '\0';
  }
  write_file(root / ".placing-planted.journal", planted);
  // A staging folder named by a run, then put aside, and a folder of the user's at its name since; a package placed
  // behind a link.
  const auto journal = write_restore_journal(root);
  ASSERT_TRUE(journal);
  const FolderToken token = new_folder_token();
  ASSERT_TRUE(record_staging_folder(*journal, {{}, "arc-summer", ".restore-cut", token.digest}));
  fs::create_directories(root / "assets" / ".restore-cut");
  ASSERT_TRUE(write_folder_token(open_folders_below(root / "assets" / ".restore-cut", {}).get(), token));
  fs::rename(root / "assets" / ".restore-cut", outside / "made");
  write_file(root / "assets" / ".restore-cut" / "mine.txt", "mine");
  ASSERT_TRUE(record_placed_package(*journal, {{drive.native(), "storage-of-the-drive", ""}, "arc-summer", "IMG_0003",
                                               sha256_hex(std::string_view("key"))}));
  const auto outside_before = zd::testing::tree_snapshot(outside);

  repair_interrupted_restores(root);
  EXPECT_EQ(restore(root), 0u);
  EXPECT_EQ(zd::testing::tree_snapshot(outside), outside_before);
  EXPECT_EQ(file_bytes(root / "assets" / ".restore-cut" / "mine.txt"), "mine");
  EXPECT_EQ(extracted(root, "a1"), "one");
  EXPECT_TRUE(fs::exists(root / ".placing-planted.journal"));
  EXPECT_EQ(journals_of(*program).size(), 1u) << "the journal of the storage folder behind a link waits";
}

// A journal copied with the Archive folder names the packages of the folder it came from: a start on the copy
// leaves them, in that folder's own assets or on a drive both use.
TEST_F(RestoreTest, AJournalCopiedWithTheArchiveFolderLeavesTheOriginalsPackages) {
  back_up_two_with_large_thumbnails();
  const fs::path drive = kept / "drive";
  fs::create_directories(drive);
  for (const bool on_drive : {false, true}) {
    const fs::path root = kept / (on_drive ? "stored-on-drive" : "stored-in-root");
    auto catalogue = zd::testing::sample_catalogue();
    catalogue.assets.clear();
    if (on_drive) zd::testing::keep_archive_on(catalogue.archives[1], drive);
    zd::testing::write_catalogue(root, catalogue);
    restore_killed_once_placed(root, "arc-summer");
    const fs::path copy = root.native() + " copy";
    fs::copy(root, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);

    repair_interrupted_restores(copy);
    repair_interrupted_restores(root);
    ASSERT_EQ(restore(root, "arc-summer"), 2u);
    repair_interrupted_restores(copy);
    for (const char* id : {"a1", "a2"}) {
      EXPECT_TRUE(open_package(archive::package_dir(root, id).value())) << id << (on_drive ? " on the drive" : "");
    }
    EXPECT_EQ(journals_of(*program), std::vector<std::string>{});
  }
}

// A restore killed once placed, into an Archive whose drive is away at the next start: the journal waits for the
// drive, and the start that finds the storage folder back takes the packages back, so that the backup restores.
TEST_F(RestoreTest, AJournalWaitsWhileItsDriveIsAway) {
  back_up_two_with_large_thumbnails();
  std::string refusal;
  auto drive = zd::testing::TmpfsDrive::mount(&refusal);
  if (!drive) std::cout << "Only a storage folder taken away: no drive could be mounted: " << refusal << "\n";
  enum class Away { kFolderRenamed, kDriveUnplugged, kDriveUnmountedFolderLeft };
  for (const Away away : {Away::kFolderRenamed, Away::kDriveUnplugged, Away::kDriveUnmountedFolderLeft}) {
    if (away != Away::kFolderRenamed && !drive) continue;
    const auto name = std::to_string(static_cast<int>(away));
    const fs::path folder = away == Away::kFolderRenamed ? kept / "folder" : drive->path();
    fs::create_directories(folder);
    const fs::path root = kept / ("root-" + name);
    auto catalogue = zd::testing::sample_catalogue();
    catalogue.assets.clear();
    zd::testing::keep_archive_on(catalogue.archives[1], folder);
    zd::testing::write_catalogue(root, catalogue);
    restore_killed_once_placed(root, "arc-summer");
    ASSERT_EQ(journals_of(*program, root).size(), 1u) << name;

    const fs::path moved_away = folder.native() + ".away";
    switch (away) {
      case Away::kFolderRenamed: fs::rename(folder, moved_away); break;
      case Away::kDriveUnplugged: ASSERT_TRUE(drive->unplug()); break;
      case Away::kDriveUnmountedFolderLeft: ASSERT_EQ(::umount2(folder.c_str(), 0), 0); break;
    }
    repair_interrupted_restores(root);
    EXPECT_EQ(journals_of(*program, root).size(), 1u) << name;

    if (away != Away::kFolderRenamed) {
      ASSERT_TRUE(drive->plug_in());  // empty, as a tmpfs comes back: not this Archive's drive
      continue;
    }
    fs::rename(moved_away, folder);
    repair_interrupted_restores(root);
    EXPECT_EQ(journals_of(*program, root), std::vector<std::string>{});
    for (const char* id : {"a1", "a2"}) EXPECT_FALSE(fs::exists(folder / "ZizaroduDava Archive" / "assets" / id));
    EXPECT_EQ(restore(root, "arc-summer"), 2u);
    EXPECT_EQ(extracted(root, "a2"), "two");
  }
}

// A drive pulled once the restore checked it, as the restore writes its journal: it fails with the drive's text,
// writes nothing on the computer's own disk under the empty mount folder and leaves no record; with the drive back,
// the next restore brings both.
TEST_F(RestoreTest, ADrivePulledAfterItsCheckFailsAndWritesNothing) {
  if (const std::string refused = zd::testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  archive->seal("a1", "one");
  archive->seal("a2", "two");
  back_up();
  std::string refusal;
  auto drives = zd::testing::LookAlikeDrives::make(kept / "Field", &refusal);
  if (!drives) GTEST_SKIP() << refusal;
  ASSERT_TRUE(drives->plug_ours());
  const fs::path root = other_root(
      [&](archive::ArchiveIndex& catalogue) { zd::testing::keep_archive_on(catalogue.archives[1], drives->mount_point()); });
  const std::string index_before = file_bytes(root / "index.json");
  const auto ours_before = zd::testing::tree_snapshot(drives->ours());

  zd::testing::watch_folder_changes([&](const zd::testing::FolderChange& change) {
    if (change.call == "rename" && change.path.ends_with(".journal")) drives->unplug();
  });
  const auto restored = restore(root, "arc-summer");
  zd::testing::watch_folder_changes({});
  EXPECT_EQ(restored ? "restored" : restored.error(), archive::kDriveNotConnectedText);
  EXPECT_EQ(zd::testing::list_folder(drives->mount_point()), std::vector<std::string>{});
  EXPECT_EQ(file_bytes(root / "index.json"), index_before);
  EXPECT_EQ(journals_of(*program, root), std::vector<std::string>{});

  ASSERT_TRUE(drives->plug_ours());
  EXPECT_EQ(zd::testing::tree_snapshot(drives->ours()), ours_before);
  EXPECT_EQ(restore(root, "arc-summer"), 2u);
  EXPECT_EQ(extracted(root, "a2"), "two");
}

// The storage folder swapped for a look-alike (another drive of the same label) once the packages are placed: the
// restore answers that the drive is not connected and files nothing, and no package stays in either folder.
TEST_F(RestoreTest, AStorageFolderSwappedOncePlacedFilesNothing) {
  archive->seal("a1", "one");
  back_up();
  const fs::path drive = kept / "drive";
  const fs::path away = kept / "drive away";
  const fs::path root = other_root([&](archive::ArchiveIndex& catalogue) {
    zd::testing::keep_archive_on(catalogue.archives[1], drive);
  });
  const std::string index_before = file_bytes(root / "index.json");
  const fs::path storage = drive / archive::kStorageFolderName;
  tell_staging_steps_for_tests([&](std::string_view step) {
    if (step != "placed") return;
    fs::rename(drive, away);
    fs::create_directories(storage);
    fs::copy_file(away / archive::kStorageFolderName / archive::kStorageIdentityFileName,
                  storage / archive::kStorageIdentityFileName);
  });
  const auto restored = restore(root, "arc-summer");
  tell_staging_steps_for_tests({});
  EXPECT_EQ(restored ? "restored" : restored.error(), archive::kDriveNotConnectedText);
  EXPECT_EQ(file_bytes(root / "index.json"), index_before);
  EXPECT_FALSE(fs::exists(storage / "assets"));
  EXPECT_FALSE(fs::exists(away / archive::kStorageFolderName / "assets" / "a1"));
  EXPECT_EQ(journals_of(*program, root), std::vector<std::string>{});
}

// On a full drive the restore answers the system's text and leaves nothing of itself, whether the drive fills
// during the copies or at the save of the catalogue.
TEST_F(RestoreTest, AFullDriveLeavesNothingOfTheRun) {
  std::string refusal;
  auto drive = zd::testing::TmpfsDrive::mount(&refusal);
  if (!drive) GTEST_SKIP() << "no drive could be mounted: " << refusal;
  archive->seal("a1", media_of(1'500'000, 1));
  archive->seal("a2", media_of(1'500'000, 2));
  archive->seal("a3", media_of(1'500'000, 3));
  archive->seal("tiny", "tiny");
  back_up();

  const fs::path root = drive->path() / "archive";
  auto catalogue = zd::testing::sample_catalogue();
  catalogue.assets.clear();
  zd::testing::write_catalogue(root, catalogue);
  const std::string index_before = file_bytes(root / "index.json");
  const auto before = tree_of(drive->path());
  EXPECT_EQ(restore(root).error(), "No space left on device (os error 28)");
  EXPECT_EQ(file_bytes(root / "index.json"), index_before);
  EXPECT_EQ(tree_of(drive->path()), before);

  // A package that fits, and a catalogue that does not.
  backup = kept / "second";
  back_up({.asset_id = "tiny"});
  edit_backup_index([](json& index) { index["assets"][0]["thumbnailDataUrl"] = std::string(2 << 20, 'a'); });
  struct statvfs space {};
  ASSERT_EQ(::statvfs(drive->path().c_str(), &space), 0);
  write_file(drive->path() / "filler", std::string(space.f_bavail * space.f_frsize - (1 << 20), 'f'));
  const auto filled = tree_of(drive->path());
  EXPECT_EQ(restore(root).error(), "No space left on device (os error 28)");
  EXPECT_EQ(file_bytes(root / "index.json"), index_before);
  EXPECT_EQ(tree_of(drive->path()), filled);
}

// A storage folder two Archives share, ours and another person's whose packages came from our backup (the same
// ids): a restore into ours that would place a package where theirs is stops before it places anything (a kill at
// its first placement finds none to cut off), and neither it nor the next start touches their packages.
TEST_F(RestoreTest, ARestoreStopsBeforeAnythingWhereAnotherArchivesPackageIs) {
  archive->seal("a1", "one");
  archive->seal("a2", "two");
  archive->seal("a3", "three");
  back_up();
  const fs::path drive = kept / "drive";
  const fs::path root = other_root([&](archive::ArchiveIndex& catalogue) {
    zd::testing::keep_archive_on(catalogue.archives[1], drive);
  });
  const fs::path their_assets = drive / "ZizaroduDava Archive" / "assets";
  ASSERT_TRUE(archive::name_in_storage_root(drive / "ZizaroduDava Archive", {.archives = {"arc-theirs"}, .locations = {}}));
  for (const char* id : {"a1", "a2"}) write_file(their_assets / id / "package.qvn", "theirs");
  const auto theirs_before = zd::testing::tree_snapshot(their_assets);
  const std::string index_before = file_bytes(root / "index.json");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    tell_staging_steps_for_tests([](std::string_view step) {
      if (step == "placed") ::raise(SIGKILL);
    });
    zd::testing::ScriptedKeyStore own_store;
    (void)restore_backup(own_store, root, backup, "arc-summer");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "a package was placed";
  repair_interrupted_restores(root);
  EXPECT_EQ(zd::testing::tree_snapshot(their_assets), theirs_before);

  // The backup lists its newest first: a3, whose place is free, then a2.
  EXPECT_EQ(restore(root, "arc-summer").error(), already_holds_package_text((their_assets / "a2").native()));
  EXPECT_EQ(zd::testing::tree_snapshot(their_assets), theirs_before);
  EXPECT_EQ(file_bytes(root / "index.json"), index_before);
  EXPECT_EQ(journals_of(*program), std::vector<std::string>{});
}

// The kill table of a restore into our Archive on a drive we share with another person's Archive, whose own drive,
// with the same label, holds their packages of our backup's ids and takes our drive's place at the first start
// after the kill: killed once each package's folder is made, once all are journalled, once each is placed and once
// the catalogue is saved. Their packages stay as they are on both drives, the start with their drive touches
// nothing and keeps its journal, the start with ours back takes back what the run made, and the restore then runs
// again whole.
TEST_F(RestoreTest, ARestoreKilledAnywhereOnASharedDriveTouchesNoOtherArchive) {
  if (const std::string refused = zd::testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  archive->seal("a1", "one");
  archive->seal("a2", "two");
  back_up();
  const std::vector<std::string> steps{"staged", "staged", "journalled", "placed", "placed", "kept"};
  for (std::size_t kill_at = 0; kill_at < steps.size(); ++kill_at) {
    const std::string trial = "killed at step " + std::to_string(kill_at) + " (" + steps[kill_at] + ")";
    std::string refusal;
    auto drives = zd::testing::LookAlikeDrives::make(kept / ("Field " + std::to_string(kill_at)), &refusal);
    if (!drives) GTEST_SKIP() << refusal;
    for (const fs::path& drive : {drives->ours(), drives->theirs()}) {
      ASSERT_TRUE(archive::name_in_storage_root(drive / "ZizaroduDava Archive",
                                                {.archives = {"arc-theirs"}, .locations = {}}));
      for (const char* id : {"t1", "t2"}) write_file(drive / "ZizaroduDava Archive/assets" / id / "package.qvn", "t");
    }
    for (const char* id : {"a1", "a2"}) {
      write_file(drives->theirs() / "ZizaroduDava Archive/assets" / id / "package.qvn", "theirs, restored");
    }
    ASSERT_TRUE(drives->plug_ours());
    const fs::path root = kept / ("root " + std::to_string(kill_at));
    auto catalogue = zd::testing::sample_catalogue();
    catalogue.assets.clear();
    zd::testing::keep_archive_on(catalogue.archives[1], drives->mount_point());
    zd::testing::write_catalogue(root, catalogue);
    // The id a restore's record names our storage folder by, given once.
    ASSERT_TRUE(archive::storage_id_in(open_folders_below(drives->ours() / "ZizaroduDava Archive", {}).get()));
    const auto ours_before = zd::testing::tree_snapshot(drives->ours());
    const auto theirs_before = zd::testing::tree_snapshot(drives->theirs());

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      tell_staging_steps_for_tests([kill_at, seen = std::size_t{0}](std::string_view) mutable {
        if (seen++ == kill_at) ::raise(SIGKILL);
      });
      zd::testing::ScriptedKeyStore own_store;
      (void)restore_backup(own_store, root, backup, "arc-summer");
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << trial;

    ASSERT_TRUE(drives->plug_theirs());
    repair_interrupted_restores(root);
    EXPECT_EQ(zd::testing::tree_snapshot(drives->theirs()), theirs_before) << trial;
    EXPECT_EQ(journals_of(*program, root).size(), 1u) << trial;
    ASSERT_TRUE(drives->plug_ours());
    repair_interrupted_restores(root);
    EXPECT_EQ(journals_of(*program, root), std::vector<std::string>{}) << trial;
    if (steps[kill_at] != "kept") {
      EXPECT_EQ(zd::testing::tree_snapshot(drives->ours()), ours_before) << trial;
      EXPECT_EQ(restore(root, "arc-summer"), 2u) << trial;
      EXPECT_EQ(extracted(root, "a2"), "two") << trial;
    }
    for (const char* id : {"a1", "a2"}) {
      const fs::path package = archive::package_dir(root, id).value();
      EXPECT_EQ(package, drives->mount_point() / "ZizaroduDava Archive" / "assets" / id) << trial;
      EXPECT_TRUE(open_package(package)) << trial << " " << id;
    }
    for (const char* id : {"t1", "t2"}) {
      EXPECT_EQ(file_bytes(drives->ours() / "ZizaroduDava Archive/assets" / id / "package.qvn"), "t") << trial;
    }
  }
}

// The kill table: a restore into an Archive kept on a drive, killed just before every change it makes to its folders,
// the drive then unplugged and plugged back on another loop device before the start's repair: every package the
// catalogue holds opens where it says, the drive holds nothing else, and no journal is left.
TEST_F(RestoreTest, ARestoreKilledAtAnyChangeOnADriveBackAsAnotherDeviceLeavesNothingMisplaced) {
  if (const std::string refused = zd::testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  archive->seal("a1", "one");
  archive->seal("a2", "two");
  back_up();
  std::string refusal;
  auto drive = zd::testing::LoopDrive::make(kept / "drive.img", kept / "Field", zd::testing::LoopDrive::Format::kExt4,
                                            &refusal);
  if (!drive) GTEST_SKIP() << refusal;
  int change = 1;
  for (bool killed = true; killed; ++change) {
    const std::string trial = "killed before change " + std::to_string(change);
    const fs::path folder = drive->mount_point() / std::to_string(change);
    const fs::path root = kept / ("root " + std::to_string(change));
    auto catalogue = zd::testing::sample_catalogue();
    catalogue.assets.clear();
    fs::create_directories(folder);
    zd::testing::keep_archive_on(catalogue.archives[1], folder);
    zd::testing::write_catalogue(root, catalogue);
    killed = zd::testing::run_killed_at_change(
        [&] {
          zd::testing::ScriptedKeyStore own_store;
          (void)restore_backup(own_store, root, backup, "arc-summer");
        },
        change);
    ASSERT_TRUE(drive->unplug() && drive->plug_back()) << trial;
    repair_interrupted_restores(root);
    std::vector<std::string> ids;
    for (const archive::Asset& asset : read_catalogue(root).assets) {
      ids.push_back(asset.id);
      EXPECT_TRUE(open_package(archive::package_dir(root, asset.id).value())) << trial << " " << asset.id;
    }
    std::ranges::sort(ids);
    const fs::path assets = folder / "ZizaroduDava Archive" / "assets";
    EXPECT_EQ(fs::exists(assets) ? zd::testing::list_folder(assets) : std::vector<std::string>{}, ids) << trial;
    EXPECT_EQ(journals_of(*program, root), std::vector<std::string>{}) << trial;
  }
  std::printf("A restore killed before each of its %d changes, its drive back as another device: nothing misplaced "
              "or left over\n", change - 2);
}

// Stops a move at its first "checking" event: its first copy made.
class KillAtFirstCheck final : public EventSink {
 public:
  void emit(std::string_view, std::string payload_json) override {
    if (json::parse(payload_json)["step"] == "checking") ::raise(SIGKILL);
  }
};

// Our drive holds our Archive; another person's drive, with the same label and so the same mount folder, holds their
// Archive, into which they restored our backup, so that it keeps a package of the same id as ours. Our move of that
// asset onto our drive is cut off; the start that finds their drive in our drive's place leaves their package as it
// is, and so they can still open it; the start that finds ours back takes our copy back.
TEST_F(RestoreTest, OurRepairLeavesAnotherPersonsRestoredPackageOnTheirDrive) {
  if (const std::string refused = zd::testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  archive->seal("x", "ex");
  back_up();
  std::string refusal;
  auto drives = zd::testing::LookAlikeDrives::make(kept / "Field", &refusal);
  if (!drives) GTEST_SKIP() << refusal;
  const fs::path root = archive->root();

  // Theirs: a data folder and an Archive root of their own, their Archive on their drive.
  ASSERT_TRUE(drives->plug_theirs());
  const fs::path their_root = kept / "their root";
  {
    const zd::testing::SecondUser them(kept / "their data");
    zd::testing::write_catalogue(their_root, [&] {
      auto catalogue = zd::testing::sample_catalogue();
      catalogue.assets.clear();
      catalogue.archives[1].id = "arc-theirs";
      zd::testing::keep_archive_on(catalogue.archives[1], drives->mount_point());
      return catalogue;
    }());
    ASSERT_EQ(restore_backup(store(), their_root, backup, "arc-theirs"), 1u);
  }
  const auto theirs = zd::testing::tree_snapshot(drives->theirs());

  // Ours: arc-raw on our drive, and the move of x into it cut off once copied.
  ASSERT_TRUE(drives->plug_ours());
  for (archive::Archive& record : archive->catalogue().archives) {
    if (record.id == "arc-raw") zd::testing::keep_archive_on(record, drives->mount_point());
  }
  archive->save();
  const std::string index_before = file_bytes(root / "index.json");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    KillAtFirstCheck events;
    const std::vector<std::string> ids{"x"};
    (void)moves::move_assets_into(root, ids, "arc-raw", store(), &events);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(zd::testing::list_folder(drives->ours() / "ZizaroduDava Archive" / "assets").size(), 1u);

  ASSERT_TRUE(drives->plug_theirs());
  moves::repair_interrupted_asset_moves(root);
  EXPECT_EQ(zd::testing::tree_snapshot(drives->theirs()), theirs);
  {
    const zd::testing::SecondUser them(kept / "their data");
    EXPECT_EQ(extracted(their_root, "x"), "ex");
  }

  ASSERT_TRUE(drives->plug_ours());
  moves::repair_interrupted_asset_moves(root);
  EXPECT_EQ(zd::testing::list_folder(drives->ours() / "ZizaroduDava Archive" / "assets"), std::vector<std::string>{});
  EXPECT_EQ(file_bytes(root / "index.json"), index_before);
  EXPECT_EQ(extracted(root, "x"), "ex");
  EXPECT_EQ(journals_of(*program), std::vector<std::string>{});
}

}  // namespace
}  // namespace zd::backup
