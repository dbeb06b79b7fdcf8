// Parsing index.json as the program keeps it now (records naming their stored thumbnails) at 1,000, 10,000 and
// 100,000 assets, against simdjson's DOM parse of the same bytes with one parser reused, its buffers allocated
// before the timing: simdjson at its fastest. Both sides in alternating pairs, one pair moments apart, so that a
// machine busy for one is busy for the other. Then the peak heap held during one parse over the size of the text.
// The heap is set up as the program sets it at start.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "archive/catalogue_heap.h"
#include "archive/index_repairs.h"
#include "archive/record_reader.h"
#include "archive/record_writer.h"
#include "bench_main.h"
#include "forked_timing.h"
#include "generated_catalogue.h"
#include "paired_runs.h"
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
using namespace zd::bench;

constexpr std::size_t kSizes[] = {1000, 10'000, 100'000};
// An even count, so that each side goes first equally often.
constexpr int kPairs = 20;

// The text is shared, as load_index shares the bytes it read.
struct Catalogue {
  ArchiveIndex index;
  std::shared_ptr<const std::string> text;
  simdjson::padded_string padded;
};

const Catalogue& catalogue(std::size_t assets) {
  static std::map<std::size_t, Catalogue> made;
  auto found = made.find(assets);
  if (found == made.end()) {
    Catalogue made_now;
    made_now.index = generated_catalogue(assets, 0);
    zd::archive::repair_index(made_now.index);
    name_stored_thumbnails(made_now.index, "3f9a0c5e7d21b846");
    made_now.text = std::make_shared<const std::string>(zd::archive::serialize_index(made_now.index));
    made_now.padded = simdjson::padded_string(*made_now.text);
    found = made.emplace(assets, std::move(made_now)).first;
  }
  return found->second;
}

const Catalogue& catalogue_of(const benchmark::State& state) {
  return catalogue(static_cast<std::size_t>(state.range(0)));
}

// One parser for every parse, its buffers allocated before the timing.
class ReusedParser {
 public:
  explicit ReusedParser(const Catalogue& source) : source_(source) { parse(); }

  void parse() {
    simdjson::dom::element document;
    check(parser_.parse(source_.padded).get(document) == simdjson::SUCCESS, "simdjson failed");
    benchmark::DoNotOptimize(document);
  }

 private:
  const Catalogue& source_;
  simdjson::dom::parser parser_;
};

void parse_index(const Catalogue& source) {
  auto index = zd::archive::parse_index(source.text);
  check(index.has_value(), "parse_index failed");
  benchmark::DoNotOptimize(index);
}

void BM_ParseIndex(benchmark::State& state) {
  const Catalogue& source = catalogue_of(state);
  ReusedParser simdjson(source);
  time_pairs(state, [&] { simdjson.parse(); }, [&] { parse_index(source); });
}

// Building the asset records alone, with no text to read: a copy of the parsed assets makes the same strings a parse
// makes and frees them again, into a list whose memory is already touched. The floor of any parse into these records.
void BM_CopyAssets(benchmark::State& state) {
  const Catalogue& source = catalogue_of(state);
  ReusedParser simdjson(source);
  std::vector<zd::archive::Asset> copy = source.index.assets;
  time_pairs(state, [&] { simdjson.parse(); },
          [&] {
            copy.clear();
            copy.assign(source.index.assets.begin(), source.index.assets.end());
            benchmark::DoNotOptimize(copy);
          });
}

void sizes(benchmark::internal::Benchmark* bench) {
  for (const std::size_t assets : kSizes) bench->Arg(static_cast<std::int64_t>(assets));
}

BENCHMARK(BM_ParseIndex)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kPairs);
BENCHMARK(BM_CopyAssets)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kPairs);

void print_peak_heap(std::size_t assets) {
  const Catalogue& source = catalogue(assets);
  heap_in_use.store(0);
  heap_peak.store(0);
  counting.store(true);
  parse_index(source);
  counting.store(false);
  const auto held = static_cast<double>(heap_peak.load());
  const auto text_bytes = static_cast<double>(source.text->size());
  print_goal(text("peak heap during parse_index (%zu assets): %.1f MB for %.1f MB of text = %.2fx", assets,
                  held / 1e6, text_bytes / 1e6, held / text_bytes),
             "<= 2.5x", held / text_bytes <= 2.5);
}

void print_lines(const RecordingReporter& reporter) {
  for (const std::size_t assets : kSizes) {
    const std::string size = std::to_string(assets);
    if (reporter.run("BM_ParseIndex/" + size) == nullptr) continue;
    print_ratio(reporter, "BM_ParseIndex/" + size,
                "parse_index / simdjson DOM with a reused parser (" + size + " assets)", 2);
    print_ratio(reporter, "BM_CopyAssets/" + size,
                "building the asset records alone (a copy of them) / simdjson DOM with a reused parser (" + size +
                    " assets)",
                0);
    print_peak_heap(assets);
  }
}

}  // namespace

int main(int argc, char** argv) {
  zd::archive::configure_heap_for_catalogue_loads();
  return run_benchmarks(argc, argv, {}, print_lines);
}
