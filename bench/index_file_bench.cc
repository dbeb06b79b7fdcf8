// The catalogue operations nearly every command runs, on index.json as the program writes it now, at 1,000, 10,000
// and 100,000 assets: records as seals write them, each thumbnail in the thumbnail store and named by its version.
// Per size: load_index against one read sized by fstat plus the parse, check_read_access against load_index,
// save_index against write_atomic of the same bytes, and the first load of a fresh process against a later one,
// with that process's peak memory; each line gives the size of the file on disk. Each ratio is measured in the
// same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "access/read_access.h"
#include "archive/archive_root.h"
#include "archive/catalogue_heap.h"
#include "archive/index_file.h"
#include "archive/index_repairs.h"
#include "archive/record_reader.h"
#include "archive/record_writer.h"
#include "base/testing/temp_dir.h"
#include "forked_timing.h"
#include "generated_catalogue.h"
#include "util/atomic_file.h"
#include "verdict_lines.h"

namespace {

using zd::archive::ArchiveIndex;

constexpr int kFirstLoadRuns = 9;
constexpr std::size_t kSizes[] = {1000, 10'000, 100'000};
// What the store names a thumbnail by: 16 hex digits of its bytes' SHA-256.
const std::string kThumbnailVersion = "3f9a0c5e7d21b846";

struct Catalogue {
  zd::testing::TempDir data_home;
  std::filesystem::path root;
  ArchiveIndex index;
  std::string text;  // index.json as save_index writes it
};

// A catalogue of `assets` records that needs no repair, so that a load never writes, in the default root of a
// throwaway data folder of its own, which this points the program's Archive root at.
Catalogue& catalogue(std::size_t assets) {
  static std::map<std::size_t, std::unique_ptr<Catalogue>> made;
  auto& slot = made[assets];
  if (!slot) {
    slot = std::make_unique<Catalogue>();
    setenv("XDG_DATA_HOME", slot->data_home.path().c_str(), 1);
    slot->index = zd::bench::generated_catalogue(assets, 0);
    zd::bench::name_stored_thumbnails(slot->index, kThumbnailVersion);
    zd::archive::repair_index(slot->index);
    slot->text = zd::archive::serialize_index(slot->index);
    slot->root = zd::archive::archive_root().value();
    // Written as the program writes it, which decides how the page cache holds it.
    if (!zd::archive::save_index(slot->root, slot->index)) std::abort();
    zd::testing::write_file(slot->root / "inbox" / "clip.qvrproof", "x");
    // The writes above are on disk before any timing, so that the first fsync timed does not flush them too.
    ::sync();
  }
  setenv("XDG_DATA_HOME", slot->data_home.path().c_str(), 1);
  return *slot;
}

Catalogue& catalogue_of(const benchmark::State& state) { return catalogue(static_cast<std::size_t>(state.range(0))); }

// Where the write benchmarks write, beside the root: the loads timed after them find the index.json of the setup.
std::filesystem::path saves_folder(const Catalogue& catalogue) { return catalogue.data_home.path() / "saves"; }

// The read the load was measured against: appending 64 KB blocks until the end of the file.
std::string appending_read(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::string text;
  char buffer[64 * 1024];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

// Into the heap as load_index finds it: with the room a load makes for a text of that size.
std::string sized_read(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  ::fstat(fd, &info);
  zd::archive::make_heap_room_for_catalogue(static_cast<std::size_t>(info.st_size));
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  for (ssize_t got; done < text.size() && (got = ::read(fd, text.data() + done, text.size() - done)) > 0;) {
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return text;
}

// The parse load_index makes: the thumbnails stay views of the bytes read.
zd::Result<ArchiveIndex> parse(std::string text) {
  return zd::archive::parse_index(std::make_shared<const std::string>(std::move(text)));
}

// Each benchmark runs its operation once before the timing: the program loads the catalogue on every command, so
// a steady load finds the memory the one before it freed. The first load of a process is measured apart.
void BM_AppendingReadAndParse(benchmark::State& state) {
  const auto file = catalogue_of(state).root / zd::archive::kIndexFileName;
  benchmark::DoNotOptimize(parse(appending_read(file)));
  for (auto _ : state) benchmark::DoNotOptimize(parse(appending_read(file)));
}

void BM_SizedReadAndParse(benchmark::State& state) {
  const auto file = catalogue_of(state).root / zd::archive::kIndexFileName;
  benchmark::DoNotOptimize(parse(sized_read(file)));
  for (auto _ : state) benchmark::DoNotOptimize(parse(sized_read(file)));
}

void BM_LoadIndex(benchmark::State& state) {
  const auto& root = catalogue_of(state).root;
  {
    std::lock_guard lock(zd::archive::INDEX_LOCK);
    benchmark::DoNotOptimize(zd::archive::load_index(root));
  }
  for (auto _ : state) {
    std::lock_guard lock(zd::archive::INDEX_LOCK);
    auto index = zd::archive::load_index(root);
    if (!index) state.SkipWithError(index.error().c_str());
    benchmark::DoNotOptimize(index);
  }
}

void BM_CheckReadAccess(benchmark::State& state) {
  const auto file = catalogue_of(state).root / "inbox" / "clip.qvrproof";
  zd::ReadAllowList list;
  benchmark::DoNotOptimize(zd::check_read_access(list, file, zd::allowed_roots().value()));
  for (auto _ : state) {
    auto roots = zd::allowed_roots();
    auto path = zd::check_read_access(list, file, roots.value());
    if (!path) state.SkipWithError(path.error().c_str());
    benchmark::DoNotOptimize(path);
  }
}

void BM_WriteAtomic(benchmark::State& state) {
  const Catalogue& c = catalogue_of(state);
  benchmark::DoNotOptimize(zd::write_atomic(saves_folder(c) / "copy.json", c.text));
  for (auto _ : state) {
    if (!zd::write_atomic(saves_folder(c) / "copy.json", c.text)) state.SkipWithError("write_atomic failed");
  }
}

void BM_SaveIndex(benchmark::State& state) {
  const Catalogue& c = catalogue_of(state);
  zd::archive::ArchiveIndex index = c.index;
  benchmark::DoNotOptimize(zd::archive::save_index(saves_folder(c), index));
  for (auto _ : state) {
    std::lock_guard lock(zd::archive::INDEX_LOCK);
    if (!zd::archive::save_index(saves_folder(c), index)) state.SkipWithError("save_index failed");
  }
}

void sizes(benchmark::internal::Benchmark* bench) {
  for (const std::size_t assets : kSizes) bench->Arg(static_cast<std::int64_t>(assets));
}

BENCHMARK(BM_AppendingReadAndParse)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SizedReadAndParse)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadIndex)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckReadAccess)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each write waits for the disk, which other writers on the machine share: several of them even out.
BENCHMARK(BM_WriteAtomic)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_SaveIndex)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// One "Name: N kB" figure of this process from /proc/self/status. VmHWM is the most memory it has held, from the
// kernel's high-water mark of its own address space (its rusage would also count the parent it was started from);
// RssAnon the part of what it holds now that is its own rather than the page cache's.
long status_kb(const char* format) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, format, &kb) == 1) break;
  }
  std::fclose(status);
  return kb;
}

// The CPU time this process has used, user and system.
double cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// In a child process: one load of `root` as the first thing the process does, then the next one once it is let go;
// their times, and the memory after the first, on standard output. The two run moments apart, on a machine as busy
// for one as for the other.
int first_load(const char* root) {
  zd::archive::configure_heap_for_catalogue_loads();
  const auto timed_load = [&](double& ms, double& cpu) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = cpu_ms();
    std::lock_guard lock(zd::archive::INDEX_LOCK);
    auto index = zd::archive::load_index(root);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    ms = took.count();
    cpu = cpu_ms() - cpu_start;
    return index;
  };
  double first_ms = 0;
  double first_cpu = 0;
  auto first = timed_load(first_ms, first_cpu);
  if (!first) return 1;
  const long peak_kb = status_kb("VmHWM: %ld kB");
  const long private_kb = status_kb("RssAnon: %ld kB");
  first = {};
  double next_ms = 0;
  double next_cpu = 0;
  if (!timed_load(next_ms, next_cpu)) return 1;
  std::printf("%f %f %f %f %ld %ld\n", first_ms, first_cpu, next_ms, next_cpu, peak_kb, private_kb);
  return 0;
}

struct FirstLoad {
  double median_ms = 0;
  double median_cpu_ms = 0;
  double median_ratio = 0;  // first load over the next one of the same process
  double median_cpu_ratio = 0;
  double peak_rss_mb = 0;
  double private_mb = 0;  // held with the catalogue loaded, page cache not counted
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Runs first loads of `root` in fresh processes; the median times and ratios and the largest whole-process peak
// memory.
FirstLoad measure_first_loads(const char* self, const std::string& root) {
  std::vector<double> times;
  std::vector<double> cpu_times;
  std::vector<double> ratios;
  std::vector<double> cpu_ratios;
  long peak_kb = 0;
  long private_kb = 0;
  for (int run = 0; run < kFirstLoadRuns; ++run) {
    const std::string arguments[] = {"--first-load", root};
    const std::string output = zd::bench::run_self(self, arguments);
    double ms = 0;
    double cpu = 0;
    double next_ms = 0;
    double next_cpu = 0;
    long kb = 0;
    long anon_kb = 0;
    if (std::sscanf(output.c_str(), "%lf %lf %lf %lf %ld %ld", &ms, &cpu, &next_ms, &next_cpu, &kb, &anon_kb) == 6 &&
        next_ms > 0 && next_cpu > 0) {
      times.push_back(ms);
      cpu_times.push_back(cpu);
      ratios.push_back(ms / next_ms);
      cpu_ratios.push_back(cpu / next_cpu);
      peak_kb = std::max(peak_kb, kb);
      private_kb = std::max(private_kb, anon_kb);
    }
  }
  if (times.empty()) return {};
  return {median(times),  median(cpu_times), median(ratios), median(cpu_ratios), static_cast<double>(peak_kb) / 1024.0,
          static_cast<double>(private_kb) / 1024.0};
}

// The lines of one catalogue size. The goals are on the wall time; on a machine shared with other work the wall time
// also holds the waits for a processor and the CPU time does not, so both ratios are printed.
void print_lines(const zd::bench::RecordingReporter& reporter, const char* self, std::size_t assets) {
  using zd::bench::text;
  const std::filesystem::path file = catalogue(assets).root / zd::archive::kIndexFileName;
  const double file_mb = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  const std::string of = text("%zu assets (index.json %.1f MB on disk)", assets, file_mb);
  struct Times {
    double wall = 0;
    double cpu = 0;
  };
  const auto times_of = [&](const char* name) {
    const auto* run = reporter.run(text("%s/%zu", name, assets));
    return run == nullptr ? Times{} : Times{run->real_time, run->cpu_time};
  };
  // A goal of 0 is none.
  const auto ratio = [&](const char* what, const char* ours_name, const char* baseline_name, double goal) {
    const auto ours = times_of(ours_name);
    const auto baseline = times_of(baseline_name);
    if (ours.wall <= 0 || baseline.wall <= 0) return;
    const double wall = ours.wall / baseline.wall;
    const std::string measured = text("%s, %s: %.2fx wall, %.2fx CPU (%.2f ms / %.2f ms)", what, of.c_str(), wall,
                                      ours.cpu / baseline.cpu, ours.wall, baseline.wall);
    if (goal > 0) zd::bench::print_goal(measured, text("<= %.1fx", goal), wall <= goal);
    else zd::bench::print_no_goal(measured);
  };
  ratio("load_index / (sized read + parse)", "BM_LoadIndex", "BM_SizedReadAndParse", 1.3);
  ratio("(appending read + parse) / (sized read + parse)", "BM_AppendingReadAndParse", "BM_SizedReadAndParse", 0);
  ratio("allowed_roots + check_read_access / load_index", "BM_CheckReadAccess", "BM_LoadIndex", 1.2);
  ratio("save_index / write_atomic of the same bytes", "BM_SaveIndex", "BM_WriteAtomic", 1.5);
  const FirstLoad first = measure_first_loads(self, catalogue(assets).root.string());
  const auto later = times_of("BM_LoadIndex");  // in milliseconds, like every time here
  zd::bench::print_no_goal(text("first load of a process, %s: %.1f ms wall, %.1f ms CPU; a later load: %.1f ms "
                                "wall, %.1f ms CPU",
                                of.c_str(), first.median_ms, first.median_cpu_ms, later.wall, later.cpu));
  zd::bench::print_no_goal(text("peak memory of the first-load process, %s: %.1f MB = %.2fx the file, of which its "
                                "own (not the page cache's) with the catalogue loaded: %.1f MB",
                                of.c_str(), first.peak_rss_mb, first.peak_rss_mb / file_mb, first.private_mb));
  if (first.median_ms > 0 && later.wall > 0) {
    const double wall = first.median_ms / later.wall;
    zd::bench::print_goal(text("first load / a later load, %s: %.2fx wall, %.2fx CPU", of.c_str(), wall,
                               first.median_cpu_ms / later.cpu),
                          "<= 1.5x", wall <= 1.5);
    zd::bench::print_goal(text("first load / the next load of the same process, %s, median of %d processes: %.2fx "
                               "wall, %.2fx CPU",
                               of.c_str(), kFirstLoadRuns, first.median_ratio, first.median_cpu_ratio),
                          "<= 1.5x", first.median_ratio <= 1.5);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--first-load") return first_load(argv[2]);
  zd::archive::configure_heap_for_catalogue_loads();
  benchmark::Initialize(&argc, argv);
  zd::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const std::size_t assets : kSizes) {
    if (reporter.run(zd::bench::text("BM_LoadIndex/%zu", assets)) != nullptr) print_lines(reporter, argv[0], assets);
  }
  benchmark::Shutdown();
}
