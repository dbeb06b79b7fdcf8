// What each part built for loading large catalogues still buys, at 1,000, 10,000 and 100,000 small records (what a
// catalogue holds once its thumbnails live in the thumbnail store): the load with a part against the same load
// without it, in fresh processes that load the catalogue once (the first load of a process) and then again (every
// later command), in CPU time, the least of several processes. The parts: the leased mapping (against one read of
// the file), the huge-page room of the first load (against none) and the heap settings the program starts with
// (against glibc's defaults). A part pays for itself where taking it away makes, at one size at least, the first
// load 25% slower or a session of loads 10% slower.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/catalogue_heap.h"
#include "archive/index_file.h"
#include "archive/leased_mapping.h"
#include "archive/record_reader.h"
#include "base/testing/temp_dir.h"
#include "forked_timing.h"
#include "generated_catalogue.h"
#include "util/read_file.h"

namespace {

constexpr std::size_t kSizes[] = {1000, 10'000, 100'000};
constexpr int kProcesses = 9;
constexpr int kLaterLoads = 5;

// The load as built, and the same with one part taken away.
enum class Variant { kAsBuilt, kRead, kWithoutRoom, kDefaultHeap };

constexpr const char* kVariantNames[] = {"as built", "read, not mapped", "without the huge-page room",
                                         "with glibc's default heap"};

struct Part {
  const char* name;
  Variant without;
};

constexpr Part kParts[] = {{"leased mapping", Variant::kRead},
                           {"huge-page heap room", Variant::kWithoutRoom},
                           {"heap settings", Variant::kDefaultHeap}};

// One load the way `variant` makes it.
bool load(Variant variant, const std::filesystem::path& root) {
  const std::filesystem::path file = root / zd::archive::kIndexFileName;
  if (variant == Variant::kAsBuilt || variant == Variant::kDefaultHeap) {
    std::lock_guard lock(zd::archive::INDEX_LOCK);
    return zd::archive::load_index(root).has_value();
  }
  if (variant == Variant::kWithoutRoom) {
    auto mapping = zd::archive::LeasedMapping::map(file);
    if (!mapping) return false;
    const std::string_view bytes = mapping->bytes();
    return zd::archive::parse_index_bytes(std::move(mapping), bytes).has_value();
  }
  auto text = zd::read_text_file(file);
  if (!text) return false;
  zd::archive::make_heap_room_for_catalogue(text->size());
  return zd::archive::parse_index(std::make_shared<const std::string>(std::move(*text))).has_value();
}

// The CPU time of this process, user and system: on a machine shared with other work, wall time also holds the
// waits for a processor.
double now_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// In a child process: the first load, then the later ones; their CPU times on standard output.
int child(Variant variant, const char* root) {
  if (variant != Variant::kDefaultHeap) zd::archive::configure_heap_for_catalogue_loads();
  double start = now_ms();
  if (!load(variant, root)) return 1;
  const double first = now_ms() - start;
  std::vector<double> later;
  for (int i = 0; i < kLaterLoads; ++i) {
    start = now_ms();
    if (!load(variant, root)) return 1;
    later.push_back(now_ms() - start);
  }
  std::printf("%f %f\n", first, std::ranges::min(later));
  return 0;
}

struct Times {
  double first_ms = 0;
  double later_ms = 0;
};

// The least of the processes' figures: the run the rest of the machine disturbed least.
double least(const std::vector<double>& values) { return values.empty() ? 0 : std::ranges::min(values); }

// One first and later load of `variant` in a fresh process; none when it failed.
std::optional<Times> measure(const char* self, Variant variant, const std::string& root) {
  const std::string arguments[] = {"--child", std::to_string(static_cast<int>(variant)), root};
  const std::string output = zd::bench::run_self(self, arguments);
  Times times;
  if (std::sscanf(output.c_str(), "%lf %lf", &times.first_ms, &times.later_ms) != 2) return std::nullopt;
  return times;
}

// How much slower the loads are without a part: the simpler form over the form with the part, for the first load
// (which the first screen waits for), a later one and a session of the first load and the kSessionLoads - 1
// commands after it; whether the first load or the session is clearly slower without it.
constexpr int kSessionLoads = 10;

bool print_part(const char* part, std::size_t assets, const Times& with, const Times& without) {
  const auto session = [](const Times& times) { return times.first_ms + (kSessionLoads - 1) * times.later_ms; };
  const double first = without.first_ms / with.first_ms;
  const double whole = session(without) / session(with);
  std::printf("%s at %zu small records: without it the first load %.1f ms CPU against %.1f ms (%.2fx), a later "
              "load %.1f ms against %.1f ms (%.2fx), a session of %d loads %.2fx; no goal\n",
              part, assets, without.first_ms, with.first_ms, first, without.later_ms, with.later_ms,
              without.later_ms / with.later_ms, kSessionLoads, whole);
  return first >= 1.25 || whole >= 1.1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--child") {
    return child(static_cast<Variant>(std::atoi(argv[2])), argv[3]);
  }
  bool pays[std::size(kParts)] = {};
  for (const std::size_t assets : kSizes) {
    zd::testing::TempDir folder;
    const std::filesystem::path root = folder / "archive";
    {
      // Saved and loaded once, so that the loads measured find a catalogue needing no repair.
      std::lock_guard lock(zd::archive::INDEX_LOCK);
      auto generated = zd::bench::generated_catalogue(assets, 0);
      if (!zd::archive::save_index(root, generated) ||
          !zd::archive::load_index(root)) {
        std::fprintf(stderr, "the catalogue could not be made\n");
        return 1;
      }
    }
    ::sync();
    // The variants take turns, so that a machine busier at one moment weighs on each alike.
    std::vector<double> first[std::size(kVariantNames)];
    std::vector<double> later[std::size(kVariantNames)];
    for (int run = 0; run < kProcesses; ++run) {
      for (std::size_t variant = 0; variant < std::size(kVariantNames); ++variant) {
        if (const auto measured = measure(argv[0], static_cast<Variant>(variant), root.string())) {
          first[variant].push_back(measured->first_ms);
          later[variant].push_back(measured->later_ms);
        }
      }
    }
    Times times[std::size(kVariantNames)];
    for (std::size_t variant = 0; variant < std::size(kVariantNames); ++variant) {
      times[variant] = {least(first[variant]), least(later[variant])};
      std::printf("%zu small records, %s: first load %.1f ms CPU, later load %.1f ms CPU; no goal\n", assets,
                  kVariantNames[variant], times[variant].first_ms, times[variant].later_ms);
    }
    for (std::size_t part = 0; part < std::size(kParts); ++part) {
      pays[part] = print_part(kParts[part].name, assets, times[static_cast<int>(Variant::kAsBuilt)],
                              times[static_cast<int>(kParts[part].without)]) ||
                   pays[part];
    }
  }
  bool every_part_pays = true;
  for (std::size_t part = 0; part < std::size(kParts); ++part) {
    std::printf("%s pays for itself (without it, at one size at least, a first load 25%% slower or a session 10%% "
                "slower): %s\n",
                kParts[part].name, pays[part] ? "met (keep it)" : "not met (remove it)");
    every_part_pays = every_part_pays && pays[part];
  }
  return every_part_pays ? 0 : 1;
}
