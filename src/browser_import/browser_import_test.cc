#include "browser_import/browser_import.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "access/granted_paths_for_tests.h"
#include "archive/package_dirs.h"
#include "backup/package_staging.h"
#include "base/testing/temp_dir.h"
#include "base/testing/tmpfs_drive.h"
#include "commands/testing/catalogue_files.h"
#include "commands/testing/command_fixture.h"
#include "package/package_entries.h"
#include "package/package_envelope.h"
#include "util/read_file.h"

namespace zd {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CommandFixture;

// The zips of tests/browser_zips, written once by that independent writer.
class BrowserImportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    zips_ = new zd::testing::TempDir();
    const std::string command = "python3 '" ZD_BROWSER_ZIPS "/make_browser_zips.py' '" + zips_->path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static void TearDownTestSuite() { delete zips_; }

  static fs::path zip(std::string_view name) { return zips_->path() / name; }
  static std::vector<std::uint8_t> bytes(std::string_view name) {
    return read_file_bytes(zip(name), 2ull << 30, FinalLink::kFollow).value();
  }

  fs::path root() const { return fixture_.default_archive_root(); }
  // An Archive root with the sample catalogue, its assets taken out.
  void start_catalogue() {
    auto catalogue = zd::testing::sample_catalogue();
    catalogue.assets.clear();
    zd::testing::write_catalogue(root(), catalogue);
  }

  inline static zd::testing::TempDir* zips_ = nullptr;
  CommandFixture fixture_;
};

TEST_F(BrowserImportTest, ImportsEachNewPackageReKeyedAndOnlyOnce) {
  start_catalogue();
  fixture_.dialogs().add_answers({ScriptedAnswer::chosen({zip("good-pages.zip")})});
  EXPECT_EQ(fixture_.call("import_browser_backup"), "3");
  EXPECT_EQ(fixture_.dialogs().requests().back().title, "Import a browser Archive backup");
  EXPECT_EQ(fixture_.dialogs().requests().back().filters, (std::vector<FileFilter>{{"Archive backup", {"zip"}}}));
  EXPECT_TRUE(testing::granted(fixture_.allow_list()).empty());

  const auto catalogue = zd::testing::read_catalogue(root());
  std::vector<std::string> ids;
  for (const auto& asset : catalogue.assets) ids.push_back(asset.id);
  // Newest first: the reverse of the backup's order; the sample package stays out.
  EXPECT_EQ(ids, (std::vector<std::string>{"QVN-1234-56789", "a-2", "a-1"}));
  for (const auto& asset : catalogue.assets) {
    EXPECT_EQ(asset.origin, "browser-import");
    EXPECT_EQ(asset.seal_status, "sealed-local");
    EXPECT_EQ(asset.anchor_reference, std::nullopt);
    const fs::path folder = archive::default_package_dir(root(), asset.id).value();
    EXPECT_EQ(zd::testing::list_folder(folder), (std::vector<std::string>{"media", "package.key", "package.qvn"}));
    EXPECT_TRUE(zd::testing::list_folder(folder / "media").empty());
    const auto zip = open_package(folder);
    ASSERT_TRUE(zip) << zip.error();
    const auto certificate = read_package_json(*zip, "certificate.json").value();
    EXPECT_EQ(certificate["sealStatus"], "sealed-local");
    EXPECT_EQ(certificate["anchorReference"], nullptr);
    EXPECT_EQ(read_package_json(*zip, "manifest.json").value()["sha256"], asset.sha256);
  }
  // The collection and Archive came along, without a storage folder of the browser's.
  EXPECT_TRUE(std::ranges::any_of(catalogue.collections, [](const auto& c) { return c.id == "col-trip"; }));
  const auto trip = std::ranges::find(catalogue.archives, std::string("arc-trip"), &archive::Archive::id);
  ASSERT_NE(trip, catalogue.archives.end());
  EXPECT_EQ(trip->storage_path, std::nullopt);

  const std::string index_before = zd::testing::file_bytes(root() / "index.json");
  fixture_.dialogs().add_answers({ScriptedAnswer::chosen({zip("good-deflated.zip")})});
  EXPECT_EQ(fixture_.call("import_browser_backup"), "0");
  EXPECT_EQ(zd::testing::file_bytes(root() / "index.json"), index_before);
}

TEST_F(BrowserImportTest, TheDialogAndTheChosenFile) {
  start_catalogue();
  const auto folder = fixture_.make_folder("chosen");
  const fs::path fifo = folder / "fifo.zip";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fixture_.dialogs().add_answers({ScriptedAnswer::cancelled(), ScriptedAnswer::failure(std::string(kNotLocalChoiceText)),
                                  ScriptedAnswer::chosen({fifo}), ScriptedAnswer::chosen({folder}),
                                  ScriptedAnswer::chosen({folder / "missing.zip"}), ScriptedAnswer::closed()});
  EXPECT_EQ(fixture_.call("import_browser_backup"), "null");
  EXPECT_EQ(fixture_.call("import_browser_backup").error(), "URL is not a valid path");
  EXPECT_EQ(fixture_.call("import_browser_backup").error(), "This file is not an Archive backup.");
  EXPECT_EQ(fixture_.call("import_browser_backup").error(), "This file is not an Archive backup.");
  EXPECT_EQ(fixture_.call("import_browser_backup").error(), "No such file or directory (os error 2)");
  EXPECT_EQ(fixture_.call("import_browser_backup").error(), "receiving on a closed channel");

  // A sparse file one byte over the bound is refused before it is read.
  const fs::path huge = folder / "huge.zip";
  zd::testing::write_file(huge, "");
  fs::resize_file(huge, (1ull << 30) + 1);
  EXPECT_EQ(read_browser_zip_file(huge).error(), "This backup is too large to import.");
}

TEST_F(BrowserImportTest, WhatIsNoGoodBackupIsRefusedAndTouchesNothing) {
  start_catalogue();
  const std::string index_before = zd::testing::file_bytes(root() / "index.json");
  const std::pair<std::string_view, std::string> refusals[] = {
      {"not-a-zip.zip", "This file is not an Archive backup."},
      {"entries-20001.zip", "This backup has too many entries to import."},
      {"claims-20-million.zip", "This backup has too many entries to import."},
      {"deflated-past-64mib.zip", "The backup entry zeros.bin is too large."},
      {"deflated-64mib.zip", "This backup is missing its receipt."},
      // Refused by what the directory declares, before anything is inflated.
      {"declares-past-1gib.zip", "This backup is too large to import."},
      {"lies-about-size.zip", "The backup entry liar.bin is too large."},
      {"listed-again-otherwise.zip", "The backup failed its integrity check on index.json."},
      {"bzip2.zip", "Compression method not supported"},
      {"bad-crc.zip", "CRC error"},
      {"kind-in-capitals.zip", "This file is not an Archive backup."},
      {"index-unlisted.zip", "This backup is missing its index."},
      {"no-receipt.zip", "This backup is missing its receipt."},
      {"symlink.zip", "This backup is missing its receipt."},
      {"listed-without-path.zip", "The backup's receipt lists a file without a path."},
      {"listed-as-a-list.zip", "The backup's receipt lists a file without a path."},
      // Entries that share stored bytes, which would be inflated once for each.
      {"nested-entries.zip", "This file is not an Archive backup."},
      {"one-record-two-names.zip", "This file is not an Archive backup."},
      // The directory a zip64 locator points at is the one libzip reads, though the plain end record's fields are
      // not full: its entries share one stream, while those of the plain end record's directory lie apart.
      {"zip64-locator-to-overlap.zip", "This file is not an Archive backup."},
      // The receipt's own words for a receipt the strict reader refuses; 64 keys are kept at most to find one given
      // twice, however many the receipt holds.
      {"receipt-keys-out-of-order.zip", "This backup's receipt is damaged."},
      {"receipt-with-byte-order-mark.zip", "This backup's receipt is damaged."},
      {"listed-long-path.zip", "The backup is missing " + std::string(200, 'p') + "\u2026."},
      // libzip would read the directory of each end record in the last 64 KiB, and check every local header once
      // for each: the zip's own and one copy are read, no more.
      {"repeated-end-records.zip", "This file is not an Archive backup."},
      {"three-end-records.zip", "This file is not an Archive backup."},
      // libzip reads the whole directory for an end record that declares more than it holds.
      {"end-record-declaring-more.zip", "This file is not an Archive backup."},
      // An end record that declares fewer entries than its directory holds, as a 16-bit count that wrapped would.
      {"end-record-count-wrapped.zip", "This file is not an Archive backup."},
  };
  for (const auto& [name, text] : refusals) {
    // Each zip judged on its own, so that every one shows the check that refuses it.
    const auto imported = import_browser_zip(root(), bytes(name));
    EXPECT_EQ(imported ? "imported" : imported.error(), text) << name;
  }
  for (const std::string_view name : {"encrypted-flag.zip", "zip64-10gb.zip"}) {
    EXPECT_FALSE(import_browser_zip(root(), bytes(name))) << name;
  }
  EXPECT_EQ(zd::testing::file_bytes(root() / "index.json"), index_before);
  EXPECT_FALSE(fs::exists(root() / "assets"));
}

TEST_F(BrowserImportTest, SkipsWhatItCannotTrustAndImportsTheRest) {
  start_catalogue();
  const std::pair<std::string_view, std::size_t> imports[] = {
      {"some-skipped.zip", 1},  {"hostile-names.zip", 0},       {"duplicate-names.zip", 0}, {"entries-20000.zip", 0},
      // Entries the receipt does not list are never inflated; a listed one is inflated and hashed once however
      // often it is listed (64 MiB listed 100,000 times).
      {"unlisted-bad-crc.zip", 0}, {"listed-100000-times.zip", 0},
      // Its comment holds the bytes of an end record, which libzip passes over as this reader does.
      {"comment-holds-end-record.zip", 0},
      // Its end record twice: libzip reads the one directory twice.
      {"two-end-records.zip", 0}};
  for (const auto& [name, count] : imports) {
    const auto imported = import_browser_zip(root(), bytes(name));
    ASSERT_TRUE(imported) << name << ": " << imported.error();
    EXPECT_EQ(*imported, count) << name;
  }
  EXPECT_EQ(zd::testing::list_folder(root() / "assets"), std::vector<std::string>{"a-1"});
  EXPECT_FALSE(fs::exists(root().parent_path() / "x"));
  EXPECT_FALSE(fs::exists(root() / "escape"));
}

// A package that cannot be read is left out, and told alike whether or not another was imported: importing a backup
// again answers 0 once every package of it that can be read is there. Importing one again once failed, as its
// readable packages were there and another package was left out, and an import of nothing said why. A package left
// out for what it holds is not written: three records padded with megabytes of {},{},... in a package of a few
// kilobytes were once read whole and written again into the Archive; a package whose end record fills its last
// 64 KiB was read through each copy.
TEST_F(BrowserImportTest, ABackupImportedAgainAnswersZero) {
  start_catalogue();
  for (const std::string_view name : {"package-of-empty-objects.zip", "package-of-repeated-end-records.zip"}) {
    const std::string index_before = zd::testing::file_bytes(root() / "index.json");
    const auto imported = import_browser_zip(root(), bytes(name));
    ASSERT_TRUE(imported) << name << ": " << imported.error();
    EXPECT_EQ(*imported, 0u) << name;
    EXPECT_EQ(zd::testing::file_bytes(root() / "index.json"), index_before) << name;
    EXPECT_FALSE(fs::exists(root() / "assets")) << name;
  }
  EXPECT_EQ(import_browser_zip(root(), bytes("some-skipped.zip")), 1u);
  const std::string index_before = zd::testing::file_bytes(root() / "index.json");
  const auto again = import_browser_zip(root(), bytes("some-skipped.zip"));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, 0u);
  EXPECT_EQ(zd::testing::file_bytes(root() / "index.json"), index_before);
  EXPECT_EQ(zd::testing::list_folder(root() / "assets"), std::vector<std::string>{"a-1"});
}

TEST_F(BrowserImportTest, AFullDriveLeavesTheCatalogueAndNothingOfTheRun) {
  std::string refusal;
  auto drive = zd::testing::TmpfsDrive::mount(&refusal);
  if (!drive) GTEST_SKIP() << "no drive could be mounted: " << refusal;
  const fs::path on_drive = drive->path() / "archive";
  auto catalogue = zd::testing::sample_catalogue();
  catalogue.assets.clear();
  zd::testing::write_catalogue(on_drive, catalogue);
  const std::string index_before = zd::testing::file_bytes(on_drive / "index.json");
  EXPECT_EQ(import_browser_zip(on_drive, bytes("large.zip")).error(), "No space left on device (os error 28)");
  EXPECT_EQ(zd::testing::file_bytes(on_drive / "index.json"), index_before);
  EXPECT_EQ(zd::testing::list_folder(on_drive), std::vector<std::string>{"index.json"});
}

// Killed once its first package file is staged, an import leaves index.json as it was; the next imports all.
TEST_F(BrowserImportTest, AnImportKilledPartWayLeavesTheCatalogueAndTheNextImportsAll) {
  const std::string command =
      "python3 '" ZD_BROWSER_ZIPS "/make_browser_zips.py' '" + zips_->path().string() + "' bench 3";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto zip_bytes = bytes("bench-3.zip");
  start_catalogue();
  const std::string index_before = zd::testing::file_bytes(root() / "index.json");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Its second package's folder made: the first is written whole.
    backup::tell_staging_steps_for_tests([staged = 0](std::string_view step) mutable {
      if (step == "staged" && ++staged == 2) ::raise(SIGKILL);
    });
    (void)import_browser_zip(root(), zip_bytes);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the import ended before it could be killed";
  bool first_package_staged = false;
  std::error_code error;
  for (fs::recursive_directory_iterator it(root() / "assets", error), end; !error && it != end; it.increment(error)) {
    first_package_staged = first_package_staged || it->path().filename() == "package.qvn";
  }
  EXPECT_TRUE(first_package_staged);
  EXPECT_EQ(zd::testing::file_bytes(root() / "index.json"), index_before);

  const auto imported = import_browser_zip(root(), zip_bytes);
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(*imported, 3u);
  EXPECT_EQ(zd::testing::list_folder(root() / "assets").size(), 3u);  // the killed run's staging is gone
}

// Killed once its packages are in place and before the catalogue is saved (by the file size limit, which only that
// save passes), an import leaves them journalled: the next one takes them back and imports all.
TEST_F(BrowserImportTest, AnImportKilledBeforeItsSaveIsUndoneByTheNextImport) {
  const std::string command =
      "python3 '" ZD_BROWSER_ZIPS "/make_browser_zips.py' '" + zips_->path().string() + "' bench 40 1000";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto zip_bytes = bytes("bench-40.zip");
  start_catalogue();
  const std::string index_before = zd::testing::file_bytes(root() / "index.json");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{12 << 10, 12 << 10};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    (void)import_browser_zip(root(), zip_bytes);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(zd::testing::file_bytes(root() / "index.json"), index_before);
  EXPECT_TRUE(fs::exists(root() / "assets" / "bench-000000"));

  const auto imported = import_browser_zip(root(), zip_bytes);
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(*imported, 40u);
}

TEST(SamplePackageId, IsQvnFourDigitsDashFourDigits) {
  for (const char* id : {"QVN-1234-5678", "QVN-0000-0000"}) EXPECT_TRUE(is_sample_package_id(id)) << id;
  for (const char* id : {"QVN-1234-56789", "QVN-1234-567", "qvn-1234-5678", "QVN-12a4-5678", "QVN-1234_5678", ""}) {
    EXPECT_FALSE(is_sample_package_id(id)) << id;
  }
}

}  // namespace
}  // namespace zd
