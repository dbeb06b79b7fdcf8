// The catalogue of someone with 10,000 photos, its records grown from photos sealed, tagged and titled through the
// program's commands (photo_records.h), each thumbnail made by the program from a photograph, as it reaches this
// version: an index.json written before the thumbnail store, every thumbnail inline, which the first listing moves
// into the store; then the steady state. Goals, each against its baseline in the same run:
// - index.json at most 15 MB;
// - update_archive_tags, through the command dispatcher, within 100 ms (the median) on 1,000, 10,000 and 100,000
//   such records, each tagged; update_archive_asset_meta the same on the photos;
// - at 100,000, the tag edit while another asset holds a tag with a quotation mark, a reverse solidus and a brace
//   within 1.3x of the same edit without, in alternating pairs;
// - a seal of a 5 MB photo into it within 1.3x the same seal into an Archive the program made (its index.json and
//   nothing else), prepared ahead: alternating pairs, each seal in a program started for it after the disk has
//   written back what came before;
// - the listing within 1.5x one load of index.json under the lock and the answer written, in alternating pairs.
// Regression guards, no verdict (each side does the other's work, so the ratio stays near 1x by construction): the
// same seal into 100,000 records as the program keeps them (kept_catalogue.h) against the seal into an Archive the
// program made followed by a load and a save of the records, and with the listing the page asks for after it against
// that followed by a load and an answer too; update_archive_asset_meta on 1,000, 10,000 and 100,000 records against
// one load and save of them.
// Each median comes with the slowest run beside it. The commands run with the heap set up as the program sets it at
// start (configure_heap_for_catalogue_loads), in this process and in each one started for a seal. The thumbnails (a
// few hundred, reused in turn) and the photos are made once and kept in the build folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <span>
#include <vector>

#include "archive/archive_root.h"
#include "archive/catalogue_heap.h"
#include "archive/index_file.h"
#include "archive/tags_file.h"
#include "bench_main.h"
#include "commands/listing_commands.h"
#include "commands/testing/command_fixture.h"
#include "forked_timing.h"
#include "kept_catalogue.h"
#include "keys/scripted_key_store.h"
#include "listing_baseline.h"
#include "paired_runs.h"
#include "photo_records.h"
#include "photographs.h"
#include "seal/seal_file.h"
#include "util/atomic_file.h"

namespace {

namespace fs = std::filesystem;
using namespace zd::bench;

constexpr std::size_t kPhotos = 10'000;
constexpr std::size_t kRecords = 100'000;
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
                "across the %zu assets; no goal\n",
                thumbnails.size(), average_kb(thumbnails), kPhotos);
    auto [index, tags] = grown_photo_records(kPhotos);
    for (const auto& asset : index.assets) archive->asset_ids.push_back(asset.id);
    archive->collection = index.collections.back();
    check(write_older_photo_catalogue(archive->root, std::move(index), thumbnails),
          "the older catalogue could not be written");
    const fs::path index_file = archive->root / "index.json";
    std::printf("older catalogue, thumbnails inline: index.json %.1f MB; no goal\n", megabytes(index_file));
    const auto started = std::chrono::steady_clock::now();
    check(zd::list_local_archive(archive->program.app().key_store).has_value(), "the first listing failed");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::error_code listed;
    const auto stored = fs::exists(archive->root / "thumbnails", listed)
                            ? std::distance(fs::directory_iterator(archive->root / "thumbnails"), {})
                            : 0;
    std::printf("first listing, which moves the thumbnails into the store: %.2f s; %td thumbnails stored; "
                "index.json now %.1f MB; no goal\n",
                took.count(), stored, megabytes(index_file));
    check(zd::write_atomic(archive->root / zd::archive::kTagsFileName, tags).has_value(),
          "the tags could not be written");
    return archive;
  }();
  return *made;
}

constexpr int kPairs = 10;

// One pair per iteration: the listing and its baseline, in turn first.
void BM_ListingAgainstLoad(benchmark::State& state) {
  PhotoArchive& archive = photo_archive();
  auto& key_store = archive.program.app().key_store;
  PairedRuns pairs;
  for (auto _ : state) {
    pairs.run(
        pairs.baseline.size(),
        [&] { return seconds_of([&] { check(load_index_and_answer(archive.root).has_value(), "load failed"); }); },
        [&] {
          return seconds_of([&] {
            auto answer = zd::list_local_archive(key_store);
            check(answer.has_value(), "the listing failed");
            benchmark::DoNotOptimize(answer);
          });
        });
  }
  report_pairs(state, pairs);
}

// `assets` records of sealed photos, saved as index.json of `root` with their tags.json; answers their ids.
std::vector<std::string> saved_photo_records(const fs::path& root, std::size_t assets) {
  auto [index, tags] = grown_photo_records(assets);
  std::lock_guard lock(zd::archive::INDEX_LOCK);
  check(zd::archive::save_index(root, index).has_value(), "the catalogue could not be written");
  check(zd::write_atomic(root / zd::archive::kTagsFileName, tags).has_value(), "the tags could not be written");
  std::vector<std::string> ids;
  for (const auto& asset : index.assets) ids.push_back(asset.id);
  return ids;
}

// One call through the program's dispatcher, as the page calls it: the milliseconds it took. A failed call fails the
// run with its text.
double call_ms(benchmark::State& state, zd::testing::CommandFixture& program, const char* command,
               const nlohmann::json& arguments) {
  const auto started = std::chrono::steady_clock::now();
  const auto answer = program.call(command, arguments);
  const double milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  if (!answer) state.SkipWithError(answer.error().c_str());
  return milliseconds;
}

// Each call edits another asset. A call saves the catalogue and flushes it, so one call may meet the disk's other
// work: the median and the slowest are kept.
void call_on_each_asset(benchmark::State& state, zd::testing::CommandFixture& program,
                        const std::vector<std::string>& asset_ids, const char* command, nlohmann::json arguments) {
  std::vector<double> milliseconds;
  for (auto _ : state) {
    arguments["assetId"] = asset_ids[milliseconds.size() * 997 % asset_ids.size()];
    milliseconds.push_back(call_ms(state, program, command, arguments));
    if (state.error_occurred()) return;
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
  state.counters["slowest_ms"] = milliseconds.back();
}

const nlohmann::json kTagEdit = {{"tags", {"holiday", "family", "2026"}}, {"merge", true}};

// A tag edit on `state.range(0)` records of sealed photos, each with 3 to 5 tags: what the command reads and writes
// whole.
void BM_UpdateArchiveTags(benchmark::State& state) {
  zd::testing::CommandFixture program;
  const fs::path root = program.default_archive_root();
  const auto ids = saved_photo_records(root, static_cast<std::size_t>(state.range(0)));
  state.counters["tags_MB"] = megabytes(root / zd::archive::kTagsFileName);
  call_on_each_asset(state, program, ids, "update_archive_tags", kTagEdit);
}

// A tag with what the file's JSON escapes and what a quick read of it could take for the start of an object.
constexpr std::string_view kSpelledTag = R"(say "cheese" \ {x})";

// The tag edit of BM_UpdateArchiveTags in pairs: one while another asset holds plain tags, one while it holds the
// spelled tag too, each on the file as that edit leaves it, written again untimed before each call.
void BM_UpdateArchiveTagsSpelled(benchmark::State& state) {
  zd::testing::CommandFixture program;
  const fs::path root = program.default_archive_root();
  const fs::path file = root / zd::archive::kTagsFileName;
  const auto ids = saved_photo_records(root, static_cast<std::size_t>(state.range(0)));
  const std::string plain = zd::testing::read_file(file);
  const std::string spelled_tag(kSpelledTag);
  const auto spelled = zd::archive::with_asset_tags(plain, ids.front(), std::span(&spelled_tag, 1), true);
  check(spelled.has_value(), "the spelled tag could not be added");
  PairedRuns pairs;
  const auto edit = [&](const std::string& text, const std::string& asset_id) {
    check(zd::write_atomic(file, text).has_value(), "the tags could not be written");
    nlohmann::json arguments = kTagEdit;
    arguments["assetId"] = asset_id;
    return call_ms(state, program, "update_archive_tags", arguments) / 1000;
  };
  for (auto _ : state) {
    // Both sides edit the same asset, another at each pair.
    const std::string& asset_id = ids[1 + pairs.baseline.size() * 997 % (ids.size() - 1)];
    pairs.run(pairs.baseline.size(), [&] { return edit(plain, asset_id); }, [&] { return edit(*spelled, asset_id); });
    if (state.error_occurred()) return;
  }
  report_pairs(state, pairs);
}

void BM_UpdateArchiveAssetMeta(benchmark::State& state) {
  PhotoArchive& archive = photo_archive();
  call_on_each_asset(state, archive.program, archive.asset_ids, "update_archive_asset_meta",
                     {{"title", "The harbour at dawn"}, {"description", "From the east pier, before the boats left."}});
}

const char* self_path = nullptr;  // this program, started again for a seal of its own

void seal(zd::KeyStore& key_store, const fs::path& root, const fs::path& photo, const std::string& collection_id,
          const std::string& collection_name) {
  const auto sealed = zd::seal::seal_file(zd::seal::SealContext{.key_store = key_store}, root, photo, collection_id,
                                          collection_name, nullptr, {}, std::nullopt);
  check(sealed.has_value(), "the seal failed");
}

void list(zd::KeyStore& key_store) { check(zd::list_local_archive(key_store).has_value(), "the listing failed"); }

// What a catalogue change of `root` cannot do without: one load under the lock and one save.
void load_and_save(const fs::path& root) {
  std::lock_guard lock(zd::archive::INDEX_LOCK);
  auto index = zd::archive::load_index(root);
  check(index.has_value() && zd::archive::save_index(root, *index).has_value(), "the catalogue could not be saved");
}

// What a program started for a seal times, its heap already set up by main. The ones after a listing list their
// Archive first, untimed, as the program does when it starts; the records are that Archive.
constexpr std::string_view kSealAlone = "seal";
// The seal into another Archive, then the records' own catalogue work of a seal: a load and a save.
constexpr std::string_view kSealThenRecordsWork = "seal, then a load and save of the records";
constexpr std::string_view kListedSealAndListing = "after a listing, the seal and the listing after it";
// The seal into another Archive, then the records' catalogue work of a seal and of a listing: a load and a save, a
// load and the answer.
constexpr std::string_view kListedSealThenRecordsWork =
    "after a listing, the seal, then a load and save and a load and answer of the records";

// "--seal <what> <data home or ''> <root> <photo> <collection id> <collection name>": prints the seconds timed. The
// data home, when given, is the program's, whose Archive root holds the records.
int seal_in_started_process(char** argv) {
  const std::string_view what = argv[2];
  if (*argv[3] != '\0') setenv("XDG_DATA_HOME", argv[3], 1);
  zd::testing::ScriptedKeyStore key_store;
  const auto records = zd::archive::archive_root();
  check(records.has_value(), "no Archive root");
  if (what == kListedSealAndListing || what == kListedSealThenRecordsWork) list(key_store);
  const double seconds = seconds_of([&] {
    seal(key_store, argv[4], argv[5], argv[6], argv[7]);
    if (what == kListedSealAndListing) list(key_store);
    if (what == kSealThenRecordsWork || what == kListedSealThenRecordsWork) load_and_save(*records);
    if (what == kListedSealThenRecordsWork) check(load_index_and_answer(*records).has_value(), "the load failed");
  });
  std::printf("%.6f\n", seconds);
  return 0;
}

struct StartedSeal {
  std::string_view what;
  fs::path data_home;  // empty: this one's
  fs::path root;       // sealed into
};

// An Archive as the program makes it: its index.json, the default catalogue, and nothing else.
fs::path program_made_archive(const fs::path& root) {
  fs::create_directories(root);
  std::lock_guard lock(zd::archive::INDEX_LOCK);
  auto index = zd::archive::load_index(root);
  check(index.has_value() && zd::archive::save_index(root, *index).has_value(), "an Archive could not be made");
  return root;
}

// A seal of the phone photo into `collection` against another, in alternating pairs, each seal in a program
// started for it, as the user's is, after a sync, so that neither side meets the other's writeback. Each baseline
// seals into an Archive the program made, one made ahead for each pair under `baselines`.
void seal_in_pairs(benchmark::State& state, const StartedSeal& library, std::string_view baseline_what,
                   const zd::archive::Collection& collection, const fs::path& baselines) {
  const auto made = phone_photograph();
  check(made.has_value(), "the photo could not be made");
  const fs::path& photo = *made;
  std::vector<fs::path> made_archives;
  for (std::int64_t pair = 0; pair < state.max_iterations; ++pair) {
    made_archives.push_back(program_made_archive(baselines / std::to_string(pair)));
  }
  const auto started_seconds = [&](const StartedSeal& started) {
    ::sync();
    const std::string arguments[] = {"--seal",     std::string(started.what), started.data_home.string(),
                                     started.root, photo.string(),            collection.id,
                                     collection.name};
    double seconds = 0;
    check(std::sscanf(run_self(self_path, arguments).c_str(), "%lf", &seconds) == 1, "a started seal failed");
    return seconds;
  };
  PairedRuns pairs;
  for (auto _ : state) {
    const StartedSeal baseline{baseline_what, library.data_home, made_archives[pairs.baseline.size()]};
    pairs.run(pairs.baseline.size(), [&] { return started_seconds(baseline); },
              [&] { return started_seconds(library); });
  }
  report_pairs(state, pairs);
  state.counters["photo_MB"] = megabytes(photo);
}

void BM_SealPhoto(benchmark::State& state) {
  PhotoArchive& archive = photo_archive();
  seal_in_pairs(state, {kSealAlone, {}, archive.root}, kSealAlone, archive.collection,
                archive.program.make_folder("made-archives"));
}

// 100,000 records as the program keeps them, in the Archive root of a data folder of their own; seals add to them.
struct Records {
  zd::testing::TempDir data_home;
  fs::path root = data_home / "com.quorvane.file" / "archive";
  zd::archive::ArchiveIndex index = write_kept_catalogue(root, kRecords);
};

const Records& records() {
  static const Records made;
  return made;
}

// The seal into the records against the seal into an Archive the program made followed by the records' own work of
// it: how much more than its catalogue's size demands a seal into a large catalogue costs.
void BM_SealIntoRecords(benchmark::State& state) {
  const Records& into = records();
  zd::testing::TempDir baselines;
  seal_in_pairs(state, {kSealAlone, into.data_home.path(), into.root}, kSealThenRecordsWork,
                into.index.collections.front(), baselines.path());
}

// The same with the listing the page asks for after a seal.
void BM_SealAndListingIntoRecords(benchmark::State& state) {
  const Records& into = records();
  zd::testing::TempDir baselines;
  seal_in_pairs(state, {kListedSealAndListing, into.data_home.path(), into.root}, kListedSealThenRecordsWork,
                into.index.collections.front(), baselines.path());
}

// A title edit through the dispatcher on `state.range(0)` records as the program keeps them against the least a
// catalogue change does, one load under the lock and one save, in alternating pairs; each edit changes another asset.
void BM_TitleEditAgainstSave(benchmark::State& state) {
  zd::testing::CommandFixture program;
  const fs::path root = program.default_archive_root();
  const auto index = write_kept_catalogue(root, static_cast<std::size_t>(state.range(0)));
  std::size_t edits = 0;
  time_pairs(state, [&] { load_and_save(root); },
             [&] {
               const auto& asset = index.assets[edits * 997 % index.assets.size()];
               const auto answer = program.call(
                   "update_archive_asset_meta",
                   {{"assetId", asset.id}, {"title", "The harbour at dawn " + std::to_string(edits++)}, {"description", ""}});
               check(answer.has_value(), "the title edit failed");
             });
}

BENCHMARK(BM_ListingAgainstLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kPairs);
BENCHMARK(BM_UpdateArchiveTags)
    ->Arg(1000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
BENCHMARK(BM_UpdateArchiveTagsSpelled)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_UpdateArchiveAssetMeta)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
// An even count, so that each side goes first equally often.
BENCHMARK(BM_SealPhoto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_SealIntoRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_SealAndListingIntoRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_TitleEditAgainstSave)
    ->Arg(1000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

void print_lines(const RecordingReporter& reporter) {
  if (reporter.run("BM_ListingAgainstLoad") || reporter.run("BM_UpdateArchiveAssetMeta") ||
      reporter.run("BM_SealPhoto")) {
    const double index_mb = megabytes(photo_archive().root / "index.json");
    print_goal(text("index.json of %zu photos: %.1f MB", kPhotos, index_mb), "<= 15 MB", index_mb <= 15);
  }
  const auto print_edit = [&](const std::string& run, const char* command, const std::string& on) {
    const auto* edits = reporter.run(run);
    if (edits == nullptr) {
      print_failed_run(reporter, run, text("%s on %s", command, on.c_str()));
      return;
    }
    const double median_ms = (*edits)["median_ms"];
    print_goal(text("%s on %s: median %.1f ms, slowest %.1f ms", command, on.c_str(), median_ms,
                    (*edits)["slowest_ms"]),
               "median <= 100 ms", median_ms <= 100);
  };
  for (const std::size_t assets : {1000, 10'000, 100'000}) {
    const std::string run = "BM_UpdateArchiveTags/" + std::to_string(assets);
    const auto* tags = reporter.run(run);
    print_edit(run, "update_archive_tags",
               tags != nullptr ? text("%zu records of sealed photos, each tagged (tags.json %.1f MB)", assets, (*tags)["tags_MB"])
                               : text("%zu records of sealed photos, each tagged", assets));
  }
  print_ratio(reporter, "BM_UpdateArchiveTagsSpelled/100000",
              text("update_archive_tags on 100000 records while another asset holds the tag %s / while it holds plain "
                   "tags, in alternating pairs",
                   std::string(kSpelledTag).c_str()),
              1.3);
  print_edit("BM_UpdateArchiveAssetMeta", "update_archive_asset_meta", std::to_string(kPhotos) + " photos");
  const auto print_seal = [&](const std::string& run, const char* format, double goal) {
    const auto* seal = reporter.run(run);
    print_ratio(reporter, run, text(format, seal != nullptr ? (*seal)["photo_MB"] : 5.0), goal);
  };
  print_seal("BM_SealPhoto",
             "seal of a %.1f MB photo into 10000 photos / into an Archive the program made, each in a program "
             "started for it",
             1.3);
  print_seal("BM_SealIntoRecords",
             "seal of a %.1f MB photo into 100000 records / into an Archive the program made and then a load and save "
             "of the records, each in a program started for it",
             kRegressionGuard);
  print_seal("BM_SealAndListingIntoRecords",
             "seal of a %.1f MB photo into 100000 records and the listing after it / into an Archive the program "
             "made and then a load and save and a load and answer of the records, each after a listing in a "
             "program started for it",
             kRegressionGuard);
  for (const std::size_t assets : {1000, 10'000, 100'000}) {
    print_ratio(reporter, "BM_TitleEditAgainstSave/" + std::to_string(assets),
                text("update_archive_asset_meta on %zu records / a load and save of them, in alternating pairs",
                     assets),
                kRegressionGuard);
  }
  print_ratio(reporter, "BM_ListingAgainstLoad",
              text("list_local_archive / load_index + answer (%zu photos), in alternating pairs", kPhotos), 1.5);
}

}  // namespace

int main(int argc, char** argv) {
  zd::archive::configure_heap_for_catalogue_loads();
  if (argc == 8 && std::string_view(argv[1]) == "--seal") return seal_in_started_process(argv);
  self_path = argv[0];
  return run_benchmarks(argc, argv, {}, print_lines);
}
