// Moving 20 packages of 1 GiB in all, and scanning their sources, each against the plain tools doing the same:
//   an Archive's packages to another folder of the same disk (move_archive_storage) against cp -r and sync
//   (goal <= 2x);
//   the same packages to an Archive on a tmpfs (move_assets_into, the copy path) against cp -r and sync there
//   (goal <= 1.3x; needs the privilege to mount, else skipped), timed until the answer; the removal of the old
//   copies after it is given apart as removal_after_answer_s;
//   scan_originals of the 1 GiB of sources against sha256sum (goal <= 1.1x).
// Every timed run is a process of its own (forked_timing.h); what a run changed is put back untimed, in a process
// of its own as well.
//
// MOVES_BENCH_BYTES sets the total size (default 1 GiB); the files sit in a folder under $TMPDIR (default
// /var/tmp), removed at the end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench_main.h"
#include "archive/drives.h"
#include "archive/index_file.h"
#include "base/testing/tmpfs_drive.h"
#include "commands/testing/catalogue_files.h"
#include "forked_timing.h"
#include "paired_runs.h"
#include "keys/scripted_key_store.h"
#include "moves/archive_move.h"
#include "moves/asset_moves.h"
#include "moves/testing/test_packages.h"
#include "moves/tree_removal.h"
#include "scan/originals_scan.h"

namespace {

namespace fs = std::filesystem;
using namespace zd::bench;

constexpr int kPackages = 20;

std::uint64_t total_bytes() { return bytes_from_env("MOVES_BENCH_BYTES"); }

fs::path bench_folder() { return scratch_folder("moves_bench"); }

class NoEvents final : public zd::EventSink {
 public:
  void emit(std::string_view, std::string) override {}
};

void shell(const std::string& command) { check(std::system(command.c_str()) == 0, command.c_str()); }

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// An Archive root whose Archive "arc-summer" holds 20 sealed packages; each asset's sourcePath names its media.
struct Archive {
  zd::testing::ScriptedKeyStore store;
  NoEvents events;
  fs::path root = bench_folder() / "archive";
  fs::path sources = bench_folder() / "sources";
  zd::archive::ArchiveIndex index = zd::testing::sample_catalogue();
  std::vector<std::string> ids;

  Archive() {
    index.assets.clear();
    fs::create_directories(sources);
    const std::uint64_t each = total_bytes() / kPackages;
    for (int i = 0; i < kPackages; ++i) {
      const std::string id = "pkg-" + std::to_string(i);
      const fs::path media = sources / (id + ".bin");
      make_pseudo_random_file(media, each + static_cast<std::uint64_t>(i));
      zd::archive::Asset asset = zd::testing::sample_asset(id, index.archives[1]);
      asset.filename = id + ".bin";
      asset.mime_type = "application/octet-stream";
      const std::string content = zd::testing::file_bytes(media);
      asset = zd::moves::testing::write_test_package(store, root / "assets" / id, asset, content);
      asset.source_path = media.string();
      index.assets.push_back(asset);
      ids.push_back(id);
    }
    zd::testing::write_catalogue(root, index);
  }
};

Archive& archive() {
  static Archive made;
  return made;
}

// Puts back what a timed run changed, in a process of its own too: the timed runs are forked from a parent that
// stays as it was set up, instead of one whose heap an earlier move filled, which each of them would copy on write.
void put_back(const std::function<void()>& run) { (void)timed(run, zd::moves::wait_for_background_removals); }

void move_archive(Archive& a, const std::optional<zd::moves::StorageTarget>& target) {
  check(zd::moves::move_archive_storage(a.root, "arc-summer", target, a.store, a.events).has_value(),
        "move_archive_storage failed");
}

void BM_ArchiveMoveSameDisk(benchmark::State& state) {
  Archive& a = archive();
  const fs::path folder = bench_folder() / "target";
  const fs::path copy = bench_folder() / "copy";
  fs::create_directories(folder);
  const zd::moves::StorageTarget target{"bench-location", folder};
  Sides sides;
  for (auto _ : state) {
    sides.baseline.push_back(
        timed([&] { shell("cp -r " + quoted(a.root / "assets") + " " + quoted(copy) + " && sync"); }));
    fs::remove_all(copy);
    sides.library.push_back(timed([&] { move_archive(a, target); }));
    put_back([&] { move_archive(a, std::nullopt); });
  }
  report(state, sides, total_bytes());
}

void BM_AssetMoveToTmpfs(benchmark::State& state) {
  Archive& a = archive();
  std::string refusal;
  const std::string size = std::to_string(total_bytes() * 5 / 4 / (1 << 20) + 64) + "m";
  auto drive = zd::testing::TmpfsDrive::mount(&refusal, size);
  if (!drive) {
    state.SkipWithError(("no tmpfs: " + refusal).c_str());
    return;
  }
  {
    std::lock_guard lock(zd::archive::INDEX_LOCK);
    auto index = zd::archive::load_index(a.root);
    check(index.has_value(), "load_index failed");
    zd::testing::keep_archive_on(index->archives[2], drive->path());
    check(zd::archive::save_index(a.root, *index).has_value(), "save_index failed");
  }
  const fs::path copy = drive->path() / "copy";
  Sides sides;
  for (auto _ : state) {
    sides.baseline.push_back(
        timed([&] { shell("cp -r " + quoted(a.root / "assets") + " " + quoted(copy) + " && sync"); }));
    fs::remove_all(copy);
    // The old copies are removed after the answer, untimed, before the run's process ends.
    sides.library.push_back(timed(
                           [&] {
                             check(zd::moves::move_assets_into(a.root, a.ids, "arc-raw", a.store, &a.events)
                                       .has_value(),
                                   "move_assets_into failed");
                           },
                           zd::moves::wait_for_background_removals));
    put_back([&] {
      check(zd::moves::move_assets_into(a.root, a.ids, "arc-summer", a.store, nullptr).has_value(),
            "move back failed");
    });
  }
  report(state, sides, total_bytes());
  std::vector<double> removals;
  for (const Timed& run : sides.library) removals.push_back(run.after_seconds);
  state.counters["removal_after_answer_s"] = median(removals);
  state.counters["slowest_removal_after_answer_s"] = slowest(removals);
}

void BM_ScanOriginals(benchmark::State& state) {
  Archive& a = archive();
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    sides.run(
        iteration++, [&] { shell("sha256sum " + quoted(a.sources) + "/*.bin > /dev/null"); },
        [&] { check(zd::scan::scan_originals(a.root, "", a.events).has_value(), "scan_originals failed"); });
  }
  report(state, sides, total_bytes());
}

BENCHMARK(BM_ArchiveMoveSameDisk)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AssetMoveToTmpfs)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanOriginals)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// After the table, one line per goal.
void print_lines(const RecordingReporter& reporter) {
  const std::string packages = std::to_string(kPackages) + " packages of " + size_text(total_bytes()) + " in all";
  print_ratio(reporter, "BM_ArchiveMoveSameDisk",
              "move_archive_storage of " + packages + " to a folder of the same disk / cp -r and sync", 2);
  print_ratio(reporter, "BM_AssetMoveToTmpfs",
              "move_assets_into of " + packages + " to an Archive on a tmpfs, until its answer / cp -r and sync there",
              1.3);
  if (const auto* moved = reporter.run("BM_AssetMoveToTmpfs")) {
    print_no_goal(text("removal of the old copies after that answer: median %s, slowest %s",
                       duration_text((*moved)["removal_after_answer_s"]).c_str(),
                       duration_text((*moved)["slowest_removal_after_answer_s"]).c_str()));
  }
  print_ratio(reporter, "BM_ScanOriginals",
              "scan_originals of their " + size_text(total_bytes()) + " of sources / sha256sum", 1.1);
}

}  // namespace

int main(int argc, char** argv) { return zd::bench::run_benchmarks(argc, argv, bench_folder(), print_lines); }
