// The catalogue of someone with 10,000 photos, each thumbnail made by the program from a photograph, as it reaches
// this version: an index.json written before the thumbnail store, every thumbnail inline, which the first listing
// moves into the store; then the steady state. Goals, each against its baseline in the same run:
// - index.json at most 15 MB;
// - update_archive_tags and update_archive_asset_meta, through the command dispatcher, within 100 ms (the median);
// - a seal of a 5 MB photo into it within 1.3x the same seal into an empty Archive, each in a process of its own:
//   forked from the bench, and started afresh as the program is (a fork shares the bench's memory, whose pages a
//   write then copies, a cost no program of a user meets);
//   the same seal into 100,000 small records is printed beside it, without a goal;
// - the listing within 1.5x one load of index.json under the lock and the answer written.
// The thumbnails (a few hundred, reused in turn) and the photo are made once and kept in the build folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "archive/catalogue_heap.h"
#include "archive/index_file.h"
#include "archive/index_repairs.h"
#include "archive/record_writer.h"
#include "commands/listing_commands.h"
#include "commands/testing/command_fixture.h"
#include "forked_timing.h"
#include "generated_catalogue.h"
#include "keys/scripted_key_store.h"
#include "photographs.h"
#include "seal/seal_file.h"

namespace {

namespace fs = std::filesystem;
using namespace zd::bench;

constexpr std::size_t kPhotos = 10'000;
constexpr std::size_t kSmallRecords = 100'000;
constexpr double kMB = 1e6;

double megabytes(const fs::path& file) { return static_cast<double>(fs::file_size(file)) / kMB; }

// The Archive of 10,000 photos under a headless program, after its first listing; its folders go at exit.
struct PhotoArchive {
  zd::testing::CommandFixture program;
  fs::path root = program.default_archive_root();
  std::vector<std::string> asset_ids;
  zd::archive::Collection collection;
};

PhotoArchive& photo_archive() {
  static const std::unique_ptr<PhotoArchive> made = [] {
    auto archive = std::make_unique<PhotoArchive>();
    const auto thumbnails = photographic_thumbnails();
    check(!thumbnails.empty(), "no photographic thumbnails");
    std::printf("thumbnails: %zu made by the program from crops of photographs, %.1f KB on average, reused in turn "
                "across the %zu assets\n",
                thumbnails.size(), average_kb(thumbnails), kPhotos);
    const auto index = write_older_photo_catalogue(archive->root, kPhotos, thumbnails);
    check(index.has_value(), "the older catalogue could not be written");
    for (const auto& asset : index->assets) archive->asset_ids.push_back(asset.id);
    archive->collection = index->collections.front();
    const fs::path index_file = archive->root / "index.json";
    std::printf("older catalogue, thumbnails inline: index.json %.1f MB\n", megabytes(index_file));
    const auto started = std::chrono::steady_clock::now();
    check(zd::list_local_archive(archive->program.app().key_store).has_value(), "the first listing failed");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::error_code listed;
    const auto stored = fs::exists(archive->root / "thumbnails", listed)
                            ? std::distance(fs::directory_iterator(archive->root / "thumbnails"), {})
                            : 0;
    std::printf("first listing, which moves the thumbnails into the store: %.2f s; %td thumbnails stored; "
                "index.json now %.1f MB\n",
                took.count(), stored, megabytes(index_file));
    return archive;
  }();
  return *made;
}

void BM_LoadIndexAndAnswer(benchmark::State& state) {
  const fs::path& root = photo_archive().root;
  for (auto _ : state) {
    std::string answer;
    {
      std::lock_guard lock(zd::archive::INDEX_LOCK);
      auto index = zd::archive::load_index(root);
      check(index.has_value(), "the catalogue did not load");
      answer = zd::archive::answer_json(*index);
    }
    benchmark::DoNotOptimize(answer);
  }
}

void BM_ListLocalArchive(benchmark::State& state) {
  auto& key_store = photo_archive().program.app().key_store;
  for (auto _ : state) {
    auto answer = zd::list_local_archive(key_store);
    check(answer.has_value(), "the listing failed");
    benchmark::DoNotOptimize(answer);
  }
}

// Each call edits another asset, through the program's dispatcher as the page calls it. A call saves the
// catalogue and flushes it, so one call may meet the disk's other work: the median and the slowest are kept.
void call_on_each_asset(benchmark::State& state, const char* command, nlohmann::json arguments) {
  PhotoArchive& archive = photo_archive();
  std::vector<double> milliseconds;
  for (auto _ : state) {
    arguments["assetId"] = archive.asset_ids[milliseconds.size() * 997 % archive.asset_ids.size()];
    const auto started = std::chrono::steady_clock::now();
    const auto answer = archive.program.call(command, arguments);
    milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    if (!answer) state.SkipWithError(answer.error().c_str());
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
  state.counters["slowest_ms"] = milliseconds.back();
}

void BM_UpdateArchiveTags(benchmark::State& state) {
  call_on_each_asset(state, "update_archive_tags", {{"tags", {"holiday", "family", "2026"}}, {"merge", true}});
}

void BM_UpdateArchiveAssetMeta(benchmark::State& state) {
  call_on_each_asset(state, "update_archive_asset_meta",
                     {{"title", "The harbour at dawn"}, {"description", "From the east pier, before the boats left."}});
}

const char* self_path = nullptr;  // this program, started again for a seal of its own

void seal(const fs::path& root, const fs::path& photo, const std::string& collection_id,
          const std::string& collection_name) {
  zd::testing::ScriptedKeyStore key_store;
  const auto sealed = zd::seal::seal_file(zd::seal::SealContext{.key_store = key_store}, root, photo, collection_id,
                                          collection_name, nullptr, {}, std::nullopt);
  check(sealed.has_value(), "the seal failed");
}

// One seal as the first command of a program just started, its heap set up as the program's: prints its seconds.
int seal_in_started_process(char** argv) {
  zd::archive::configure_heap_for_catalogue_loads();
  const auto started = std::chrono::steady_clock::now();
  seal(argv[2], argv[3], argv[4], argv[5]);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::printf("%.6f\n", took.count());
  return 0;
}

double started_seal_seconds(const fs::path& root, const fs::path& photo, const zd::archive::Collection& collection) {
  const std::string arguments[] = {"--seal", root.string(), photo.string(), collection.id, collection.name};
  double seconds = 0;
  check(std::sscanf(run_self(self_path, arguments).c_str(), "%lf", &seconds) == 1, "a started seal failed");
  return seconds;
}

// The seal of the phone photo into `root`'s collection against the same seal into an empty Archive, each in a
// process forked from this one, whose memory it shares until it writes there; and each in a process started for it,
// which shares nothing, as a program the user starts.
void seal_against_empty(benchmark::State& state, const fs::path& root, const zd::archive::Collection& collection,
                        const fs::path& empty_root) {
  const auto made = phone_photograph();
  check(made.has_value(), "the photo could not be made");
  const fs::path& photo = *made;
  const auto empty_archive = [&] {
    fs::remove_all(empty_root);
    fs::create_directories(empty_root);
    return empty_root;
  };
  Sides sides;
  double started_baseline = 0;
  double started_library = 0;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    const fs::path into_empty = empty_archive();
    sides.run(iteration, [&] { seal(into_empty, photo, collection.id, collection.name); },
              [&] { seal(root, photo, collection.id, collection.name); });
    const bool baseline_first = iteration++ % 2 == 0;
    if (!baseline_first) started_library += started_seal_seconds(root, photo, collection);
    started_baseline += started_seal_seconds(empty_archive(), photo, collection);
    if (baseline_first) started_library += started_seal_seconds(root, photo, collection);
  }
  report(state, sides, fs::file_size(photo));
  state.counters["photo_MB"] = megabytes(photo);
  const double runs = static_cast<double>(state.iterations());
  state.counters["started_baseline_s"] = started_baseline / runs;
  state.counters["started_library_s"] = started_library / runs;
  state.counters["started_ratio"] = started_library / started_baseline;
}

void BM_SealPhoto(benchmark::State& state) {
  PhotoArchive& archive = photo_archive();
  seal_against_empty(state, archive.root, archive.collection, archive.program.make_folder("empty-archive"));
}

// The same seal into a catalogue of 100,000 small records, for the curve of the catalogue's size.
void BM_SealPhotoIntoSmallRecords(benchmark::State& state) {
  zd::testing::CommandFixture program;
  const fs::path root = program.make_folder("small-records");
  auto index = generated_catalogue(kSmallRecords, 0);
  zd::archive::repair_index(index);
  {
    std::lock_guard lock(zd::archive::INDEX_LOCK);
    check(zd::archive::save_index(root, index).has_value(), "the catalogue could not be written");
  }
  seal_against_empty(state, root, index.collections.front(), program.make_folder("empty-archive"));
}

BENCHMARK(BM_LoadIndexAndAnswer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ListLocalArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_UpdateArchiveTags)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_UpdateArchiveAssetMeta)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
// An even count, so that each side goes first equally often.
BENCHMARK(BM_SealPhoto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_SealPhotoIntoSmallRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reported) override {
    for (const Run& run : reported) runs[run.run_name.function_name] = run;
    ConsoleReporter::ReportRuns(reported);
  }
  std::map<std::string, Run> runs;
};

const char* verdict(bool met) { return met ? "met" : "not met"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string_view(argv[1]) == "--seal") return seal_in_started_process(argv);
  self_path = argv[0];
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto seconds = [&](const char* name) {
    const auto found = reporter.runs.find(name);
    return found == reporter.runs.end() ? 0.0 : found->second.GetAdjustedRealTime() / 1000;
  };
  if (reporter.runs.empty()) return 0;
  const double index_mb = megabytes(photo_archive().root / "index.json");
  std::printf("index.json of %zu photos: %.1f MB (goal <= 15 MB): %s\n", kPhotos, index_mb, verdict(index_mb <= 15));
  for (const auto& [bench, command] : {std::pair{"BM_UpdateArchiveTags", "update_archive_tags"},
                                        std::pair{"BM_UpdateArchiveAssetMeta", "update_archive_asset_meta"}}) {
    const auto run = reporter.runs.find(bench);
    if (run == reporter.runs.end()) continue;
    const double median = run->second.counters.at("median_ms").value;
    std::printf("%s on %zu photos: median %.1f ms, slowest %.1f ms (goal: the median <= 100 ms): %s\n", command,
                kPhotos, median, run->second.counters.at("slowest_ms").value, verdict(median <= 100));
  }
  if (const auto seal = reporter.runs.find("BM_SealPhoto"); seal != reporter.runs.end()) {
    const auto& counters = seal->second.counters;
    const double ratio = counters.at("ratio").value;
    std::printf("seal of a %.1f MB photo into %zu photos / into an empty Archive: %.3f s / %.3f s = %.2fx "
                "(goal <= 1.3x): %s\n",
                counters.at("photo_MB").value, kPhotos, counters.at("library_s").value,
                counters.at("baseline_s").value, ratio, verdict(ratio <= 1.3));
    const double started = counters.at("started_ratio").value;
    std::printf("the same, each seal in a program started for it: %.3f s / %.3f s = %.2fx (goal <= 1.3x): %s\n",
                counters.at("started_library_s").value, counters.at("started_baseline_s").value, started,
                verdict(started <= 1.3));
  }
  if (const auto seal = reporter.runs.find("BM_SealPhotoIntoSmallRecords"); seal != reporter.runs.end()) {
    const auto& counters = seal->second.counters;
    std::printf("seal of a %.1f MB photo into %zu small records / into an empty Archive: %.3f s / %.3f s = %.2fx; "
                "each in a program started for it: %.3f s / %.3f s = %.2fx\n",
                counters.at("photo_MB").value, kSmallRecords, counters.at("library_s").value,
                counters.at("baseline_s").value, counters.at("ratio").value, counters.at("started_library_s").value,
                counters.at("started_baseline_s").value, counters.at("started_ratio").value);
  }
  const double listing = seconds("BM_ListLocalArchive");
  const double baseline = seconds("BM_LoadIndexAndAnswer");
  if (listing > 0 && baseline > 0) {
    std::printf("list_local_archive / load_index + answer (%zu photos): %.0f ms / %.0f ms = %.2fx (goal <= 1.5x): "
                "%s\n",
                kPhotos, listing * 1000, baseline * 1000, listing / baseline, verdict(listing / baseline <= 1.5));
  }
  benchmark::Shutdown();
}
