// Reading and writing index.json as a whole, against simdjson's DOM parse of the same bytes.
// Two catalogues: 2,000 assets carrying 60 KB thumbnail data URLs (about 120 MB), and 100,000 assets
// without thumbnails. Prints MB/s per benchmark, then the parse time over simdjson's, and the peak heap
// held during one parse over the size of the text. The heap is set up as the program sets it at start.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "archive/catalogue_heap.h"
#include "archive/record_reader.h"
#include "archive/record_writer.h"
#include "generated_catalogue.h"
#include "verdict_lines.h"

namespace {

// Heap held by blocks allocated while `counting` is on, net of what is freed meanwhile, and its peak.
// Off during the timed runs, so that they pay nothing for it.
std::atomic<bool> counting{false};
std::atomic<std::int64_t> heap_in_use{0};
std::atomic<std::int64_t> heap_peak{0};

void count(void* block, int sign) {
  if (!counting.load(std::memory_order_relaxed)) return;
  const auto size = sign * static_cast<std::int64_t>(malloc_usable_size(block));
  const std::int64_t in_use = heap_in_use.fetch_add(size, std::memory_order_relaxed) + size;
  std::int64_t peak = heap_peak.load(std::memory_order_relaxed);
  while (in_use > peak && !heap_peak.compare_exchange_weak(peak, in_use, std::memory_order_relaxed)) {
  }
}

}  // namespace

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  count(block, 1);
  return block;
}
void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  count(block, -1);
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace {

using zd::archive::ArchiveIndex;
using zd::bench::generated_catalogue;

long minor_page_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Bytes per second, and the page faults per parse: on a virtual machine a first touch of fresh memory can
// cost more than the parse itself, so the figure says where the time went.
void report(benchmark::State& state, std::size_t bytes, long faults_before) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["faults"] = benchmark::Counter(static_cast<double>(minor_page_faults() - faults_before),
                                                benchmark::Counter::kAvgIterations);
}

// The text is shared, as load_index shares the bytes it read: the thumbnails stay views of it.
struct Catalogue {
  ArchiveIndex index;
  std::shared_ptr<const std::string> text;
  simdjson::padded_string padded;
};

const Catalogue& catalogue(bool thumbnails) {
  static std::map<bool, Catalogue> made;
  auto found = made.find(thumbnails);
  if (found == made.end()) {
    Catalogue made_now;
    made_now.index = thumbnails ? generated_catalogue(2000, 60 * 1024) : generated_catalogue(100'000, 0);
    made_now.text = std::make_shared<const std::string>(zd::archive::serialize_index(made_now.index));
    made_now.padded = simdjson::padded_string(*made_now.text);
    found = made.emplace(thumbnails, std::move(made_now)).first;
  }
  return found->second;
}

// The program loads the catalogue on every command, so a load finds the memory the one before it freed.
void BM_ParseIndex(benchmark::State& state) {
  const Catalogue& source = catalogue(state.range(0) != 0);
  benchmark::DoNotOptimize(zd::archive::parse_index(source.text));
  const long faults_before = minor_page_faults();
  for (auto _ : state) {
    auto index = zd::archive::parse_index(source.text);
    if (!index) state.SkipWithError(index.error().c_str());
    benchmark::DoNotOptimize(index);
  }
  report(state, source.text->size(), faults_before);
}

// A fresh parser per parse, like parse_index, which builds a fresh catalogue each time.
void BM_SimdjsonDom(benchmark::State& state) {
  const Catalogue& source = catalogue(state.range(0) != 0);
  const long faults_before = minor_page_faults();
  for (auto _ : state) {
    simdjson::dom::parser parser;
    simdjson::dom::element document;
    if (parser.parse(source.padded).get(document) != simdjson::SUCCESS) state.SkipWithError("simdjson failed");
    benchmark::DoNotOptimize(document);
  }
  report(state, source.text->size(), faults_before);
}

// One parser for every parse, its buffers allocated before the timing: simdjson at its fastest.
void BM_SimdjsonDomReusedParser(benchmark::State& state) {
  const Catalogue& source = catalogue(state.range(0) != 0);
  simdjson::dom::parser parser;
  simdjson::dom::element document;
  if (parser.parse(source.padded).get(document) != simdjson::SUCCESS) state.SkipWithError("simdjson failed");
  const long faults_before = minor_page_faults();
  for (auto _ : state) {
    if (parser.parse(source.padded).get(document) != simdjson::SUCCESS) state.SkipWithError("simdjson failed");
    benchmark::DoNotOptimize(document);
  }
  report(state, source.text->size(), faults_before);
}

// Building the asset records alone, with no text to read: a copy of the parsed assets makes the same strings a parse
// makes and frees them again, into a list whose memory is already touched. The floor of any parse into these records.
void BM_CopyAssets(benchmark::State& state) {
  const Catalogue& source = catalogue(state.range(0) != 0);
  std::vector<zd::archive::Asset> copy = source.index.assets;
  const long faults_before = minor_page_faults();
  for (auto _ : state) {
    copy.clear();
    copy.assign(source.index.assets.begin(), source.index.assets.end());
    benchmark::DoNotOptimize(copy);
  }
  report(state, source.text->size(), faults_before);
}

void BM_SerializeIndex(benchmark::State& state) {
  const Catalogue& source = catalogue(state.range(0) != 0);
  const long faults_before = minor_page_faults();
  for (auto _ : state) {
    std::string text = zd::archive::serialize_index(source.index);
    benchmark::DoNotOptimize(text);
  }
  report(state, source.text->size(), faults_before);
}

// The first load of a process: the heap holds no freed memory, so every page of the catalogue is new.
void BM_ParseIndexFirstLoad(benchmark::State& state) {
  const Catalogue& source = catalogue(state.range(0) != 0);
  const long faults_before = minor_page_faults();
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
    auto index = zd::archive::parse_index(source.text);
    if (!index) state.SkipWithError(index.error().c_str());
    benchmark::DoNotOptimize(index);
  }
  report(state, source.text->size(), faults_before);
}

// range(0): 1 for the thumbnail catalogue, 0 for the many-asset one.
BENCHMARK(BM_ParseIndex)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SimdjsonDom)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SimdjsonDomReusedParser)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyAssets)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SerializeIndex)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseIndexFirstLoad)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void print_peak_memory(bool thumbnails, const char* label) {
  const Catalogue& source = catalogue(thumbnails);
  heap_in_use.store(0);
  heap_peak.store(0);
  counting.store(true);
  {
    auto index = zd::archive::parse_index(source.text);
    benchmark::DoNotOptimize(index);
  }
  counting.store(false);
  const auto held = static_cast<double>(heap_peak.load());
  const auto text_bytes = static_cast<double>(source.text->size());
  std::printf("peak heap during parse_index (%s): %.1f MB for %.1f MB of text = %.2fx (goal <= 2.5x): %s\n", label,
              held / 1e6, text_bytes / 1e6, held / text_bytes, zd::bench::verdict(held / text_bytes <= 2.5));
}

}  // namespace

int main(int argc, char** argv) {
  zd::archive::configure_heap_for_catalogue_loads();
  benchmark::Initialize(&argc, argv);
  zd::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const auto& [arg, label] : {std::pair{"1", "thumbnails"}, std::pair{"0", "many assets"}}) {
    const auto seconds = [&](const std::string& name) {
      const auto* run = reporter.run(name + "/" + arg);
      return run == nullptr ? 0.0 : run->real_time;
    };
    const double ours = seconds("BM_ParseIndex");
    if (ours == 0) continue;
    if (const double fresh = seconds("BM_SimdjsonDom"); fresh > 0) {
      std::printf("parse_index / simdjson DOM, fresh parser (%s): %.2fx (goal <= 3x): %s\n", label, ours / fresh,
                  zd::bench::verdict(ours / fresh <= 3));
    }
    if (const double reused = seconds("BM_SimdjsonDomReusedParser"); reused > 0) {
      std::printf("parse_index / simdjson DOM, reused parser (%s): %.2fx (goal <= 2x): %s\n", label, ours / reused,
                  zd::bench::verdict(ours / reused <= 2));
      if (const double copy = seconds("BM_CopyAssets"); copy > 0) {
        std::printf("  building the asset records alone (a copy of them) / simdjson reused: %.2fx; no goal\n",
                    copy / reused);
      }
    }
  }
  print_peak_memory(true, "thumbnails");
  print_peak_memory(false, "many assets");
  benchmark::Shutdown();
}
