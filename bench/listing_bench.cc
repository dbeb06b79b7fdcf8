// The listing the pages ask for, at 1,000, 10,000 and 100,000 records as the program keeps them now (each names its
// stored thumbnail, whose file is in the store, and has its package folder), against the least a listing can do,
// both measured in this run in alternating pairs:
// - a later listing, once the upkeep has looked at every package, against one load of index.json under the lock and
//   the answer written (goal <= 1.5x);
// - the first listing of a catalogue whose originals were never checked, in a program started for it, against a
//   program started to load, answer and look once into each package folder (goal <= 1.5x);
// - the peak memory of a program listing 100,000 records twice, against the size of its index.json (goal <= 3x).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "archive/catalogue_heap.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "base/testing/temp_dir.h"
#include "bench_main.h"
#include "commands/listing_commands.h"
#include "forked_timing.h"
#include "kept_catalogue.h"
#include "keys/scripted_key_store.h"
#include "listing_baseline.h"
#include "original/checked_originals.h"
#include "original/original_texts.h"
#include "paired_runs.h"

namespace {

namespace fs = std::filesystem;
using namespace zd::bench;

constexpr std::size_t kSizes[] = {1000, 10'000, 100'000};
constexpr int kPairs = 12;
// Each first listing and its baseline is a program of its own: fewer pairs.
constexpr int kFirstListingPairs = 6;

// The program's data folder under `data_home`, where the default Archive root lies.
fs::path root_under(const fs::path& data_home) { return data_home / "com.quorvane.file" / "archive"; }

// Each catalogue lies in a data folder of its own, which this points the program's Archive root at.
fs::path use_data_home(std::size_t assets) {
  static std::map<std::size_t, zd::testing::TempDir> homes;
  const fs::path& home = homes[assets].path();
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  return home;
}

// The same, with the catalogue made the first time.
fs::path use_catalogue(std::size_t assets) {
  const fs::path root = root_under(use_data_home(assets));
  if (!fs::exists(root / zd::archive::kIndexFileName)) write_kept_catalogue(root, assets);
  return root;
}

std::string label(std::size_t assets) { return std::to_string(assets) + " records"; }

double list_once(zd::KeyStore& key_store) {
  return seconds_of([&] {
    auto answer = zd::list_local_archive(key_store);
    check(answer.has_value(), "the listing failed");
    benchmark::DoNotOptimize(answer);
  });
}

double load_and_answer(const fs::path& root) {
  return seconds_of([&] { check(load_index_and_answer(root).has_value(), "the catalogue did not load"); });
}

// One pair per iteration, after a first listing has done the upkeep: a later listing and its baseline, in turn first.
void BM_ListingAgainstLoad(benchmark::State& state) {
  const fs::path root = use_catalogue(static_cast<std::size_t>(state.range(0)));
  zd::testing::ScriptedKeyStore key_store;
  list_once(key_store);
  PairedRuns pairs;
  for (auto _ : state) {
    pairs.run(pairs.baseline.size(), [&] { return load_and_answer(root); }, [&] { return list_once(key_store); });
  }
  report_pairs(state, pairs);
}

// The least a first listing can do beyond a load and an answer: one look into each package folder, for a plain copy
// of its original there.
double load_answer_and_look_into_packages(const fs::path& root) {
  const auto look_into_packages = [&](const zd::archive::ArchiveIndex& index) {
    zd::archive::PackageFolders packages(root, index.archives);
    std::size_t plain = 0;
    struct stat info {};
    for (const auto& asset : index.assets) {
      const auto folder = packages.of(asset);
      if (!folder) continue;
      const fs::path copy = *folder / zd::original::kPlainFolderName / asset.filename;
      if (::lstat(copy.c_str(), &info) == 0) ++plain;
    }
    benchmark::DoNotOptimize(plain);
  };
  return seconds_of(
      [&] { check(load_index_and_answer(root, look_into_packages).has_value(), "the catalogue did not load"); });
}

const char* self_path = nullptr;  // this program, started again for each first listing and its baseline

// In a program started for it, with the heap set up as the program sets it at start: prints the seconds.
int run_started(std::string_view what, const char* data_home) {
  setenv("XDG_DATA_HOME", data_home, 1);
  double seconds = 0;
  if (what == "--first-listing") {
    zd::testing::ScriptedKeyStore key_store;
    seconds = list_once(key_store);
  } else {
    seconds = load_answer_and_look_into_packages(root_under(data_home));
  }
  std::printf("%.6f\n", seconds);
  return 0;
}

double started_seconds(const char* what, const fs::path& data_home) {
  const std::string arguments[] = {what, data_home.string()};
  double seconds = 0;
  check(std::sscanf(run_self(self_path, arguments).c_str(), "%lf", &seconds) == 1, "a started run failed");
  return seconds;
}

// One pair per iteration, each side a program started for it; before each first listing the catalogue's checked
// originals are forgotten, as in a catalogue no listing has looked at.
void BM_FirstListing(benchmark::State& state) {
  const fs::path root = use_catalogue(static_cast<std::size_t>(state.range(0)));
  const fs::path data_home = root.parent_path().parent_path();
  const auto first_listing = [&] {
    fs::remove(root / zd::original::kCheckedOriginalsFileName);
    ::sync();
    return started_seconds("--first-listing", data_home);
  };
  const auto baseline = [&] {
    ::sync();
    return started_seconds("--look-into-packages", data_home);
  };
  PairedRuns pairs;
  for (auto _ : state) pairs.run(pairs.baseline.size(), baseline, first_listing);
  report_pairs(state, pairs);
}

void sizes(benchmark::internal::Benchmark* bench) {
  for (const std::size_t assets : kSizes) bench->Arg(static_cast<std::int64_t>(assets));
}

BENCHMARK(BM_ListingAgainstLoad)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kPairs);
BENCHMARK(BM_FirstListing)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kFirstListingPairs);

void print_lines(const RecordingReporter& reporter) {
  for (const std::size_t assets : kSizes) {
    const std::string size = std::to_string(assets);
    print_ratio(reporter, "BM_ListingAgainstLoad/" + size,
                "list_local_archive / load_index + answer (" + label(assets) + "), a later listing", 1.5);
  }
  for (const std::size_t assets : kSizes) {
    print_ratio(reporter, "BM_FirstListing/" + std::to_string(assets),
                "first listing, originals never checked / load_index + answer + a look into each package (" +
                    label(assets) + "), each in a program started for it",
                1.5);
  }
}

// A process of its own lists the 100,000 records twice, as the program does at start and after a change; the
// catalogue is made and first listed in another one before, so that the one measured starts small. The goal is on
// the whole process's peak, what the user's machine gives the program; the growth during the listings is printed
// beside it.
void print_peak_memory() {
  constexpr std::size_t kLargest = 100'000;
  const auto list = [] {
    zd::testing::ScriptedKeyStore key_store;
    list_once(key_store);
  };
  const fs::path root = root_under(use_data_home(kLargest));
  timed([&] {
    use_catalogue(kLargest);
    list();
  });
  const auto listed = timed([&] {
    list();
    list();
  });
  const double index_mib = static_cast<double>(fs::file_size(root / zd::archive::kIndexFileName)) / (1024.0 * 1024.0);
  const double ratio = listed.peak_mib / index_mib;
  print_goal(text("peak memory listing %s twice: the whole process's peak %.1f MiB over index.json of %.1f MiB: %.2fx "
                  "(growth during the listings %.1f MiB: %.2fx)",
                  label(kLargest).c_str(), listed.peak_mib, index_mib, ratio, listed.peak_growth_mib,
                  listed.peak_growth_mib / index_mib),
             "the whole process's peak <= 3x", ratio <= 3);
}

}  // namespace

int main(int argc, char** argv) {
  zd::archive::configure_heap_for_catalogue_loads();
  if (argc == 3 && (std::string_view(argv[1]) == "--first-listing" ||
                    std::string_view(argv[1]) == "--look-into-packages")) {
    return run_started(argv[1], argv[2]);
  }
  self_path = argv[0];
  // Measured first, while this process holds no catalogue of its own that the forked child would carry.
  print_peak_memory();
  return run_benchmarks(argc, argv, {}, print_lines);
}
