// The catalogue operations nearly every command runs, on index.json as the program writes it now, at 1,000, 10,000
// and 100,000 assets kept as the program keeps them: records as seals write them, each thumbnail in the thumbnail
// store and named by its version, each package folder on disk.
// Per size: load_index against the file mapped as it maps it plus the parse, an appending read against one sized by
// fstat (each with the parse), check_read_access against load_index,
// save_index against write_atomic of the same bytes, and the first load of a program started for it against a later
// load, with that program's peak memory; each line gives the size of the file on disk. Every ratio is the median of
// alternating pairs' ratios, both sides measured moments apart on a machine as busy for one as for the other.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "access/read_access.h"
#include "archive/archive_root.h"
#include "archive/catalogue_heap.h"
#include "archive/index_file.h"
#include "archive/record_reader.h"
#include "archive/record_writer.h"
#include "base/testing/temp_dir.h"
#include "bench_main.h"
#include "forked_timing.h"
#include "kept_catalogue.h"
#include "paired_runs.h"
#include "util/atomic_file.h"
#include "verdict_lines.h"

namespace {

using zd::archive::ArchiveIndex;
using zd::bench::time_pairs;

// Even counts, so that each side goes first equally often.
constexpr int kPairs = 16;
constexpr int kFirstLoadPairs = 10;
constexpr std::size_t kSizes[] = {1000, 10'000, 100'000};

struct Catalogue {
  zd::testing::TempDir data_home;
  std::filesystem::path root;
  ArchiveIndex index;
  std::string text;  // index.json as save_index writes it
};

// A catalogue of `assets` records as the program keeps them (kept_catalogue.h), which needs no repair, so that a load
// never writes, in the default root of a throwaway data folder of its own, which this points the program's Archive
// root at.
Catalogue& catalogue(std::size_t assets) {
  static std::map<std::size_t, std::unique_ptr<Catalogue>> made;
  auto& slot = made[assets];
  if (!slot) {
    slot = std::make_unique<Catalogue>();
    setenv("XDG_DATA_HOME", slot->data_home.path().c_str(), 1);
    slot->root = zd::archive::archive_root().value();
    // Written as the program writes it, which decides how the page cache holds it.
    slot->index = zd::bench::write_kept_catalogue(slot->root, assets);
    slot->text = zd::archive::serialize_index(slot->index);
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

// The least a load does: the file mapped as load_index maps it (without the lease it holds on it) and its bytes
// parsed, with the room a load makes for a text of that size.
zd::Result<ArchiveIndex> mapped_parse(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  ::fstat(fd, &info);
  const auto size = static_cast<std::size_t>(info.st_size);
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  zd::bench::check(data != MAP_FAILED, "index.json could not be mapped");
  const std::shared_ptr<const void> mapping(data, [size](const void* mapped) { ::munmap(const_cast<void*>(mapped), size); });
  zd::archive::make_heap_room_for_catalogue(size);
  return zd::archive::parse_index_bytes(mapping, {static_cast<const char*>(data), size});
}

std::filesystem::path index_file_of(const benchmark::State& state) {
  return catalogue_of(state).root / zd::archive::kIndexFileName;
}

void load(const std::filesystem::path& root) {
  std::lock_guard lock(zd::archive::INDEX_LOCK);
  auto index = zd::archive::load_index(root);
  zd::bench::check(index.has_value(), "the catalogue did not load");
  benchmark::DoNotOptimize(index);
}

void sized_read_and_parse(const std::filesystem::path& file) { benchmark::DoNotOptimize(parse(sized_read(file))); }

void BM_LoadIndex(benchmark::State& state) {
  const auto file = index_file_of(state);
  time_pairs(state, [&] { benchmark::DoNotOptimize(mapped_parse(file)); }, [&] { load(file.parent_path()); });
}

void BM_AppendingReadAndParse(benchmark::State& state) {
  const auto file = index_file_of(state);
  time_pairs(state, [&] { sized_read_and_parse(file); }, [&] { benchmark::DoNotOptimize(parse(appending_read(file))); });
}

void BM_CheckReadAccess(benchmark::State& state) {
  const auto& root = catalogue_of(state).root;
  const auto file = root / "inbox" / "clip.qvrproof";
  zd::ReadAllowList list;
  time_pairs(state, [&] { load(root); },
          [&] {
            auto roots = zd::allowed_roots();
            auto path = zd::check_read_access(list, file, roots.value());
            zd::bench::check(path.has_value(), "check_read_access refused");
            benchmark::DoNotOptimize(path);
          });
}

void BM_SaveIndex(benchmark::State& state) {
  const Catalogue& c = catalogue_of(state);
  zd::archive::ArchiveIndex index = c.index;
  time_pairs(state,
          [&] { zd::bench::check(zd::write_atomic(saves_folder(c) / "copy.json", c.text).has_value(), "write failed"); },
          [&] {
            std::lock_guard lock(zd::archive::INDEX_LOCK);
            zd::bench::check(zd::archive::save_index(saves_folder(c), index).has_value(), "save_index failed");
          });
}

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

// In a program started for it: one load of `root` as the first thing the process does, then the next one once it
// is let go; their seconds, and the memory after the first, on standard output.
int first_load(const char* root) {
  zd::archive::configure_heap_for_catalogue_loads();
  const auto timed_load = [&](double& seconds) {
    const auto start = std::chrono::steady_clock::now();
    std::lock_guard lock(zd::archive::INDEX_LOCK);
    auto index = zd::archive::load_index(root);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return index;
  };
  double first_seconds = 0;
  auto first = timed_load(first_seconds);
  if (!first) return 1;
  const long peak_kb = status_kb("VmHWM: %ld kB");
  const long private_kb = status_kb("RssAnon: %ld kB");
  first = {};
  double next_seconds = 0;
  if (!timed_load(next_seconds)) return 1;
  std::printf("%f %f %ld %ld\n", first_seconds, next_seconds, peak_kb, private_kb);
  return 0;
}

struct FirstLoad {
  double seconds = 0;
  double next_seconds = 0;  // the next load of the same process
  long peak_kb = 0;         // the whole process's
  long private_kb = 0;      // held with the catalogue loaded, page cache not counted
};

const char* self_path = nullptr;  // this program, started again for each first load

FirstLoad first_load_in_started_program(const std::string& root) {
  const std::string arguments[] = {"--first-load", root};
  FirstLoad first;
  const bool read = std::sscanf(zd::bench::run_self(self_path, arguments).c_str(), "%lf %lf %ld %ld", &first.seconds,
                                &first.next_seconds, &first.peak_kb, &first.private_kb) == 4;
  zd::bench::check(read && first.next_seconds > 0, "a first load failed");
  return first;
}

// In a program started for it: the first load of `root`, as the first thing the process does, and its time against a
// later load of this process, in alternating pairs; that process's time for its next load is kept beside it.
void BM_FirstLoad(benchmark::State& state) {
  const auto& root = catalogue_of(state).root;
  load(root);
  zd::bench::PairedRuns pairs;
  std::vector<double> next_loads;  // of the started processes
  long peak_kb = 0;
  long private_kb = 0;
  for (auto _ : state) {
    pairs.run(
        pairs.baseline.size(), [&] { return zd::bench::seconds_of([&] { load(root); }); },
        [&] {
          const FirstLoad first = first_load_in_started_program(root.string());
          next_loads.push_back(first.next_seconds);
          peak_kb = std::max(peak_kb, first.peak_kb);
          private_kb = std::max(private_kb, first.private_kb);
          return first.seconds;
        });
  }
  zd::bench::report_pairs(state, pairs);
  state.counters["first_over_next"] = zd::bench::median_ratio(pairs.library, next_loads);
  state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024;
  state.counters["private_MB"] = static_cast<double>(private_kb) / 1024;
}

void sizes(benchmark::internal::Benchmark* bench) {
  for (const std::size_t assets : kSizes) bench->Arg(static_cast<std::int64_t>(assets));
}

BENCHMARK(BM_LoadIndex)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kPairs);
BENCHMARK(BM_AppendingReadAndParse)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kPairs);
BENCHMARK(BM_CheckReadAccess)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kPairs);
// Each write waits for the disk, which other writers on the machine share.
BENCHMARK(BM_SaveIndex)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kPairs);
BENCHMARK(BM_FirstLoad)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kFirstLoadPairs);

// The lines of one catalogue size, each giving the size of the file on disk.
void print_lines(const zd::bench::RecordingReporter& reporter, std::size_t assets) {
  using zd::bench::text;
  const char* names[] = {"BM_LoadIndex", "BM_AppendingReadAndParse", "BM_CheckReadAccess", "BM_SaveIndex",
                         "BM_FirstLoad"};
  if (std::ranges::none_of(names, [&](const char* name) { return reporter.run(text("%s/%zu", name, assets)); })) return;
  const std::filesystem::path file = catalogue(assets).root / zd::archive::kIndexFileName;
  const double file_mb = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  const std::string of = text("%zu assets (index.json %.1f MB on disk)", assets, file_mb);
  const auto ratio = [&](const char* name, const char* what, double goal) {
    zd::bench::print_ratio(reporter, text("%s/%zu", name, assets), text("%s, %s", what, of.c_str()), goal);
  };
  ratio("BM_LoadIndex", "load_index / (mapping + parse)", 1.3);
  ratio("BM_AppendingReadAndParse", "(appending read + parse) / (sized read + parse)", 0);
  ratio("BM_CheckReadAccess", "allowed_roots + check_read_access / load_index", 1.2);
  ratio("BM_SaveIndex", "save_index / write_atomic of the same bytes", 1.5);
  ratio("BM_FirstLoad", "first load of a started program / a later load of this one", 1.5);
  if (const auto* first = reporter.run(text("BM_FirstLoad/%zu", assets))) {
    const double over_next = (*first)["first_over_next"];
    zd::bench::print_goal(text("first load / the next load of the same started program, %s, median of %lld "
                               "programs' ratios: %.2fx",
                               of.c_str(), static_cast<long long>(first->iterations), over_next),
                          "<= 1.5x", over_next <= 1.5);
    const double peak_mb = (*first)["peak_MB"];
    zd::bench::print_no_goal(text("peak memory of a first-load program, %s: %.1f MB = %.2fx the file, of which its "
                                  "own (not the page cache's) with the catalogue loaded: %.1f MB",
                                  of.c_str(), peak_mb, peak_mb / file_mb, (*first)["private_MB"]));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--first-load") return first_load(argv[2]);
  self_path = argv[0];
  zd::archive::configure_heap_for_catalogue_loads();
  return zd::bench::run_benchmarks(argc, argv, {}, [](const zd::bench::RecordingReporter& reporter) {
    for (const std::size_t assets : kSizes) print_lines(reporter, assets);
  });
}
