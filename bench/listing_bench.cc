// The listing the pages ask for against the least a listing can do, one load of index.json under the lock and the
// answer written, both measured in this run in alternating pairs: at 1,000, 10,000 and 100,000 records with stored
// thumbnails (a catalogue as the program keeps it now: each record names its thumbnail's version and the file is in
// the thumbnail store, which the listing's upkeep lists to find the ones missing) and at 2,000 assets with inline
// thumbnails (a catalogue not yet moved). Prints the curve, one line per size (goal <= 1.5x), and the peak memory of
// a process listing 100,000 assets against the size of its index.json (goal <= 3x).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "archive/catalogue_heap.h"
#include "archive/index_file.h"
#include "base/testing/temp_dir.h"
#include "commands/listing_commands.h"
#include "forked_timing.h"
#include "generated_catalogue.h"
#include "keys/scripted_key_store.h"
#include "listing_baseline.h"
#include "paired_runs.h"
#include "thumbnail/jpeg_writer.h"
#include "thumbnail/test_pictures.h"
#include "thumbnail_store/thumbnail_store.h"
#include "verdict_lines.h"

namespace {

struct Catalogue {
  std::size_t assets;
  std::size_t thumbnail_bytes;
};

constexpr Catalogue kCatalogues[] = {{1000, 0}, {10'000, 0}, {100'000, 0}, {2000, 60 * 1024}};

std::string label(const Catalogue& catalogue) {
  return std::to_string(catalogue.assets) +
         (catalogue.thumbnail_bytes > 0 ? " assets with inline thumbnails" : " records with stored thumbnails");
}

// Each catalogue is index.json of the default Archive root under a data folder of its own, which this points the
// program's Archive root at.
std::filesystem::path catalogue_root(std::size_t which) {
  static std::map<std::size_t, zd::testing::TempDir> homes;
  const zd::testing::TempDir& home = homes[which];
  setenv("XDG_DATA_HOME", home.path().c_str(), 1);
  return home / "com.quorvane.file" / "archive";
}

// The small JPEG each stored thumbnail is, made by the program's encoder.
const std::vector<std::uint8_t>& stored_jpeg() {
  static const auto jpeg = zd::encode_thumbnail_jpeg(zd::testing::pattern_image(48, 36));
  zd::bench::check(jpeg.has_value(), "the thumbnail could not be encoded");
  return *jpeg;
}

// Puts each asset's thumbnail file into the store by plain writes, and the whole on disk by one sync before any
// timing: the store's own writes flush each file, which would make the setup of 100,000 slow.
void fill_thumbnail_store(const std::filesystem::path& root, const zd::archive::ArchiveIndex& index) {
  const std::string_view jpeg(reinterpret_cast<const char*>(stored_jpeg().data()), stored_jpeg().size());
  for (const auto& asset : index.assets) {
    zd::testing::write_file(zd::stored_thumbnail_path(root, asset.id).value(), jpeg);
  }
  ::sync();
}

// The same, with the catalogue made the first time.
std::filesystem::path use_catalogue(std::size_t which) {
  const std::filesystem::path root = catalogue_root(which);
  if (std::filesystem::exists(root / zd::archive::kIndexFileName)) return root;
  const Catalogue& catalogue = kCatalogues[which];
  std::lock_guard lock(zd::archive::INDEX_LOCK);
  // The generated catalogue has no libraries or Archives: this first load repairs it and saves it, once.
  auto generated = zd::bench::generated_catalogue(catalogue.assets, catalogue.thumbnail_bytes);
  if (catalogue.thumbnail_bytes == 0) {
    zd::bench::name_stored_thumbnails(generated, zd::thumbnail_version(stored_jpeg()));
    fill_thumbnail_store(root, generated);
  }
  if (auto saved = zd::archive::save_index(root, generated); !saved) {
    std::fprintf(stderr, "%s\n", saved.error().c_str());
  } else if (auto repaired = zd::archive::load_index(root); !repaired) {
    std::fprintf(stderr, "%s\n", repaired.error().c_str());
  }
  return root;
}

// The first listing of a catalogue does its one-time upkeep (every asset's package checked once): it is timed
// apart, and the pairs measure the listings after it.
std::map<std::size_t, double> first_listing_seconds;

constexpr int kPairs = 12;

double list_once(zd::KeyStore& key_store) {
  return zd::bench::seconds_of([&] {
    auto answer = zd::list_local_archive(key_store);
    zd::bench::check(answer.has_value(), "the listing failed");
    benchmark::DoNotOptimize(answer);
  });
}

// One pair per iteration: the listing and its baseline, in turn first.
void BM_ListingAgainstLoad(benchmark::State& state) {
  const auto which = static_cast<std::size_t>(state.range(0));
  const std::filesystem::path root = use_catalogue(which);
  zd::testing::ScriptedKeyStore key_store;
  if (!first_listing_seconds.contains(which)) first_listing_seconds[which] = list_once(key_store);
  const auto load_and_answer = [&] {
    return zd::bench::seconds_of(
        [&] { zd::bench::check(zd::bench::load_index_and_answer(root).has_value(), "the catalogue did not load"); });
  };
  zd::bench::PairedRuns pairs;
  for (auto _ : state) pairs.run(pairs.baseline.size(), load_and_answer, [&] { return list_once(key_store); });
  state.counters["ratio"] = pairs.median_ratio();
  state.counters["baseline_ms"] = zd::bench::median(pairs.baseline) * 1000;
  state.counters["listing_ms"] = zd::bench::median(pairs.library) * 1000;
  state.counters["slowest_baseline_ms"] = zd::bench::slowest(pairs.baseline) * 1000;
  state.counters["slowest_listing_ms"] = zd::bench::slowest(pairs.library) * 1000;
}

void sizes(benchmark::internal::Benchmark* bench) {
  for (std::size_t which = 0; which < std::size(kCatalogues); ++which) {
    bench->Arg(static_cast<std::int64_t>(which));
  }
}

BENCHMARK(BM_ListingAgainstLoad)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kPairs);

void print_curve(const zd::bench::RecordingReporter& reporter) {
  for (std::size_t which = 0; which < std::size(kCatalogues); ++which) {
    const auto* found = reporter.run("BM_ListingAgainstLoad/" + std::to_string(which));
    if (found == nullptr) continue;
    const auto value = [&](const char* name) { return (*found)[name]; };
    const double ratio = value("ratio");
    std::printf("list_local_archive / load_index + answer (%s), median of %d alternating pairs' ratios: %.2fx "
                "(medians %.1f ms / %.1f ms, slowest %.1f ms / %.1f ms; first listing %.0f ms) (goal <= 1.5x): %s\n",
                label(kCatalogues[which]).c_str(), kPairs, ratio, value("listing_ms"), value("baseline_ms"),
                value("slowest_listing_ms"), value("slowest_baseline_ms"), first_listing_seconds[which] * 1000,
                zd::bench::verdict(ratio <= 1.5));
  }
}

// A process of its own lists the 100,000 records once their upkeep is done, as the program does after its first
// listing; the catalogue is made and first listed in another one before, so that the one measured starts small.
void print_peak_memory() {
  constexpr std::size_t kLargest = 2;
  const auto list = [] {
    zd::testing::ScriptedKeyStore key_store;
    zd::bench::check(zd::list_local_archive(key_store).has_value(), "listing failed");
  };
  const std::filesystem::path root = catalogue_root(kLargest);
  zd::bench::timed([&] {
    use_catalogue(kLargest);
    list();
  });
  const auto listed = zd::bench::timed(list);
  const double index_mib = static_cast<double>(std::filesystem::file_size(root / zd::archive::kIndexFileName)) /
                           (1024.0 * 1024.0);
  // The goal is on the whole process's peak, what the user's machine gives the program; the growth during the
  // listing alone is printed beside it.
  const double ratio = listed.peak_mib / index_mib;
  std::printf("peak memory listing %s: the whole process's peak %.1f MiB over index.json of %.1f MiB: %.2fx "
              "(growth during the listing %.1f MiB: %.2fx) (goal: the whole process's peak <= 3x): %s\n",
              label(kCatalogues[kLargest]).c_str(), listed.peak_mib, index_mib, ratio, listed.peak_growth_mib,
              listed.peak_growth_mib / index_mib, zd::bench::verdict(ratio <= 3));
}

}  // namespace

int main(int argc, char** argv) {
  zd::archive::configure_heap_for_catalogue_loads();
  benchmark::Initialize(&argc, argv);
  // Measured first, while this process holds no catalogue of its own that the forked child would carry.
  print_peak_memory();
  zd::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_curve(reporter);
  benchmark::Shutdown();
}
