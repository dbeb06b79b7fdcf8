// The listing the pages ask for, on the catalogue of 2,000 assets with thumbnails (about 120 MB), against the least
// a listing can do: one load of index.json under the lock and the answer written. Prints the ratio (goal <= 1.5x).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "archive/catalogue_heap.h"
#include "archive/index_file.h"
#include "archive/record_writer.h"
#include "base/testing/temp_dir.h"
#include "commands/listing_commands.h"
#include "keys/scripted_key_store.h"
#include "generated_catalogue.h"

namespace {

// The catalogue as index.json of the default Archive root, under a data folder of its own.
const std::filesystem::path& catalogue_root() {
  static zd::testing::TempDir data_home;
  static const std::filesystem::path root = [] {
    setenv("XDG_DATA_HOME", data_home.path().c_str(), 1);
    const std::filesystem::path made = data_home / "com.quorvane.file" / "archive";
    std::lock_guard lock(zd::archive::INDEX_LOCK);
    // The generated catalogue has no libraries or Archives: this first load repairs it and saves it, once.
    zd::archive::ArchiveIndex generated = zd::bench::generated_catalogue(2000, 60 * 1024);
    if (auto saved = zd::archive::save_index(made, generated); !saved) {
      std::fprintf(stderr, "%s\n", saved.error().c_str());
    } else if (auto repaired = zd::archive::load_index(made); !repaired) {
      std::fprintf(stderr, "%s\n", repaired.error().c_str());
    }
    return made;
  }();
  return root;
}

void BM_LoadIndexAndAnswer(benchmark::State& state) {
  const std::filesystem::path& root = catalogue_root();
  for (auto _ : state) {
    std::string answer;
    {
      std::lock_guard lock(zd::archive::INDEX_LOCK);
      auto index = zd::archive::load_index(root);
      if (!index) {
        state.SkipWithError(index.error().c_str());
        break;
      }
      answer = zd::archive::answer_json(*index);
    }
    benchmark::DoNotOptimize(answer);
  }
}

void BM_ListLocalArchive(benchmark::State& state) {
  catalogue_root();
  zd::testing::ScriptedKeyStore key_store;
  for (auto _ : state) {
    auto answer = zd::list_local_archive(key_store);
    if (!answer) {
      state.SkipWithError(answer.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(answer);
  }
}

BENCHMARK(BM_LoadIndexAndAnswer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(BM_ListLocalArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  zd::archive::configure_heap_for_catalogue_loads();
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double listing = reporter.seconds["BM_ListLocalArchive"];
  const double baseline = reporter.seconds["BM_LoadIndexAndAnswer"];
  if (listing > 0 && baseline > 0) {
    std::printf("list_local_archive / load_index + answer (2,000 assets with thumbnails): %.2fx (goal <= 1.5x)\n",
                listing / baseline);
  }
  benchmark::Shutdown();
}
