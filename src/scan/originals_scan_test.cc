/*
 * Tests scan_originals through the scan_originals command and directly. ScanFixture starts from
 * the sample catalogue with no assets, adds sealed assets whose digest and length come from
 * hashing given content, and reads back each asset's saved lastScan status. The tests cover every
 * status the scan gives, the per-Archive filter, event payloads and their order, hashing while the
 * catalogue lock is free, and saving even when nothing is selected.
 */
#include "scan/originals_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "archive/index_edit.h"
#include "base/testing/tmpfs_drive.h"
#include "commands/testing/catalogue_files.h"
#include "commands/testing/command_fixture.h"
#include "util/file_digest.h"

namespace zd::scan {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zd::testing::CommandFixture;
using zd::testing::write_file;

struct ScanFixture {
  // Cleared so that each test's catalogue holds only the assets it adds.
  ScanFixture() { index.assets.clear(); }

  // An asset of arc-summer sealed from `content`, whose sourcePath is `source`.
  archive::Asset& add(const std::string& id, const std::string& content, std::string source,
                      std::string_view archive_id = "arc-summer") {
    // The iterator is dereferenced unchecked, so archive_id must name an archive of the sample
    // catalogue.
    const auto archive = std::ranges::find(index.archives, archive_id, &archive::Archive::id);
    archive::Asset asset = zd::testing::sample_asset(id, *archive);
    // Content is hashed in its own scratch file, so the sealed digest and size need no file at the
    // source path.
    const auto scratch = program.make_folder("sealed-" + id) / "file";
    write_file(scratch, content);
    const auto digest = sha256_file(scratch).value();
    asset.sha256 = digest.sha256_hex;
    asset.byte_size = digest.byte_count;
    asset.source_path = std::move(source);
    index.assets.push_back(std::move(asset));
    return index.assets.back();
  }

  // A failed command records a test failure and returns null JSON.
  json scan(json args = json::object()) {
    const auto answer = program.call("scan_originals", std::move(args));
    if (!answer) ADD_FAILURE() << answer.error();
    return answer ? json::parse(*answer) : json();
  }

  std::string status_of(std::string_view id) {
    const auto saved = zd::testing::read_catalogue(root);
    const auto asset = std::ranges::find(saved.assets, id, &archive::Asset::id);
    // An empty string means the asset has no lastScan, so it was never selected.
    return asset->last_scan ? asset->last_scan->status : "";
  }

  CommandFixture program;
  fs::path root = program.default_archive_root();
  archive::ArchiveIndex index = zd::testing::sample_catalogue();
};

TEST(OriginalsScan, EachKindOfSourceGetsItsStatus) {
  ScanFixture f;
  const auto folder = f.program.make_folder("originals");
  struct Case {
    std::string id;
    std::string status;
  };
  std::vector<Case> cases;
  const auto add = [&](std::string id, std::string sealed, std::string source, std::string status) {
    f.add(id, sealed, std::move(source));
    cases.push_back({std::move(id), std::move(status)});
  };
  write_file(folder / "same", "sealed bytes");
  add("same", "sealed bytes", (folder / "same").string(), "match");
  add("upper", "sealed bytes", (folder / "same").string(), "match");
  // Upper-cases the digest just added; the scan still matches because it lowers the sealed digest.
  for (char& c : *&f.index.assets.back().sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Same file and matching digest, but a recorded size one larger, so the length check alone gives
  // changed.
  add("resized", "sealed bytes", (folder / "same").string(), "changed");  // the digest alone does not match
  ++f.index.assets.back().byte_size;
  write_file(folder / "flipped", "sealed bytez");
  add("flipped", "sealed bytes", (folder / "flipped").string(), "changed");
  write_file(folder / "longer", "sealed bytes!");
  add("longer", "sealed bytes", (folder / "longer").string(), "changed");
  write_file(folder / "huge", "");
  // A sparse 1 TiB file: its length differs from the sealed 12 bytes, so it is judged changed from
  // fstat without hashing.
  fs::resize_file(folder / "huge", std::uint64_t{1} << 40);  // another length: never read
  add("huge", "sealed bytes", (folder / "huge").string(), "changed");
  add("gone", "x", (folder / "gone").string(), "missing");
  // A folder is not a regular file, so it counts as missing.
  add("folder", "x", folder.string(), "missing");
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  // A FIFO is opened without blocking and refused as not regular: missing, and the scan does not
  // hang.
  add("pipe", "x", (folder / "pipe").string(), "missing");
  // Paths under never-mounted volume folders give drive_offline.
  add("offline", "x", "/Volumes/zd-never-mounted/clip.mov", "drive_offline");
  add("offline-media", "x", "/media/zd-never-mounted/clip.mov", "drive_offline");
  std::string refusal;
  auto drive = zd::testing::TmpfsDrive::mount(&refusal);
  if (drive) {
    // While the drive is mounted, an absent file on it is missing, not offline.
    add("mounted", "x", (drive->path() / "clip.mov").string(), "missing");
  } else {
    std::cout << "No second drive: " << refusal << "\n";
  }
  if (::geteuid() != 0) {  // root reads whatever the modes say
    write_file(folder / "locked", "x");
    // With no permissions the file is there but unreadable, so it counts as missing.
    fs::permissions(folder / "locked", fs::perms::none);
    add("locked", "x", (folder / "locked").string(), "missing");
  }
  // A whitespace-only sourcePath is not selected, so its old lastScan must stay.
  f.add("spaces", "x", "   ").last_scan = archive::LastScan{"2020-01-01T00:00:00.000Z", "match"};
  // This asset belongs to arc-raw, so the arc-summer filter below skips it.
  f.add("elsewhere", "x", (folder / "gone").string(), "arc-raw");
  zd::testing::write_catalogue(f.root, f.index);

  const json answer = f.scan({{"archiveId", "arc-summer"}});
  const auto events = f.program.events().events();
  // One event per selected asset, none for spaces or elsewhere.
  ASSERT_EQ(events.size(), cases.size());
  json expected_answer = json::array();
  const auto saved = zd::testing::read_catalogue(f.root);
  // Every asset scanned in one run shares one checkedAt.
  const std::string checked_at = saved.assets[0].last_scan->checked_at;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(f.status_of(cases[i].id), cases[i].status) << cases[i].id;
    EXPECT_EQ(events[i].name, "scan-progress");
    EXPECT_EQ(events[i].payload, nlohmann::ordered_json({{"assetId", cases[i].id},
                                       {"filename", "photo.jpg"},
                                       {"status", cases[i].status},
                                       {"checked", i + 1},
                                       {"total", cases.size()}})
                                     .dump());
    // saved.assets[i] lines up with cases[i] because spaces and elsewhere were added last.
    EXPECT_EQ(saved.assets[i].last_scan->checked_at, checked_at);
    if (cases[i].status == "changed" || cases[i].status == "missing") expected_answer.push_back(cases[i].id);
  }
  json answered_ids = json::array();
  for (const json& asset : answer) answered_ids.push_back(asset["id"]);
  // The answer lists only changed or missing assets, in catalogue order.
  EXPECT_EQ(answered_ids, expected_answer);
  EXPECT_EQ(answer[0]["lastScan"]["checkedAt"], checked_at);
  EXPECT_EQ(f.status_of("spaces"), "match");  // not selected: its old lastScan stays
  EXPECT_EQ(f.status_of("elsewhere"), "");

  // Once the volume is gone the file there is offline, not missing.
  if (drive && drive->unplug()) {
    // An empty argument object scans every Archive, so elsewhere is selected this time.
    f.scan();
    EXPECT_EQ(f.status_of("mounted"), "drive_offline");
    EXPECT_EQ(f.status_of("elsewhere"), "missing");  // no filter: every Archive
  }
}

// The sources are hashed without INDEX_LOCK: other catalogue changes go on meanwhile, and an asset removed by one is
// not brought back by the scan's save.
TEST(OriginalsScan, HashesWithoutHoldingTheCatalogue) {
  ScanFixture f;
  const auto folder = f.program.make_folder("originals");
  write_file(folder / "same", "sealed bytes");
  f.add("a1", "sealed bytes", (folder / "same").string());
  f.add("a2", "sealed bytes", (folder / "same").string());
  zd::testing::write_catalogue(f.root, f.index);

  // The sink runs on each progress event, between hashes: it checks from another thread that
  // INDEX_LOCK is free, then removes a2 from the catalogue.
  struct RemovingSink : EventSink {
    explicit RemovingSink(const fs::path& archive_root) : root(archive_root) {}
    void emit(std::string_view, std::string) override {
      // The check runs on another thread, since only a thread other than the scanning one can show
      // by try_lock whether the scan holds the lock.
      std::thread([&] {
        if (!archive::INDEX_LOCK.try_lock()) return;
        archive::INDEX_LOCK.unlock();
        ++free;
        (void)archive::edit_index(root, [](archive::ArchiveIndex& index) -> Result<archive::Edited<bool>> {
          std::erase_if(index.assets, [](const archive::Asset& asset) { return asset.id == "a2"; });
          return archive::Edited<bool>{true};
        });
      }).join();
    }
    const fs::path& root;
    int free = 0;
  } sink(f.root);

  const auto answer = scan_originals(f.root, "", sink);
  ASSERT_TRUE(answer) << answer.error();
  // Both events found the lock free.
  EXPECT_EQ(sink.free, 2);
  const auto saved = zd::testing::read_catalogue(f.root);
  // a2 was removed during the scan, and the scan's save does not bring it back.
  ASSERT_EQ(saved.assets.size(), 1u);
  EXPECT_EQ(saved.assets[0].last_scan->status, "match");
}

TEST(OriginalsScan, NothingSelectedStillSaves) {
  ScanFixture f;
  f.add("a1", "x", "/nowhere/x");
  zd::testing::write_catalogue(f.root, f.index);
  const auto index_file = f.root / "index.json";
  // Neither filter selects a1, which is in arc-summer.
  for (const json& args : {json{{"archiveId", "arc-none"}}, json{{"archiveId", "arc-raw"}}}) {
    // The time is set an hour back, so the save shows up even on a coarse file clock.
    fs::last_write_time(index_file, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto old_time = fs::last_write_time(index_file);
    EXPECT_EQ(f.scan(args), json::array());
    // index.json is saved even when nothing is selected.
    EXPECT_NE(fs::last_write_time(index_file), old_time);
  }
  EXPECT_TRUE(f.program.events().events().empty());
  EXPECT_EQ(f.status_of("a1"), "");
  // An empty archiveId means every Archive, so a1 is scanned and, with its source absent,
  // answered.
  EXPECT_EQ(f.scan({{"archiveId", ""}}).size(), 1u);
}

}  // namespace
}  // namespace zd::scan
