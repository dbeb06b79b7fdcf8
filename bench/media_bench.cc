// Inspecting a video whose "moov" box lies after its media data, as cameras often write it: a 2 GiB sparse
// MP4 against a 4 KiB file of the same layout. The walk seeks over the media data, so both should read the
// same few header bytes and take about the same time. Each iteration times a batch of each, alternating which
// goes first; the counters give both times per call, the median of the batches' ratios (goal <= 1.25x), and the
// bytes read per call of the large file (rchar of /proc/self/io; goal: no more than the small file holds, 4 KiB).
//
// MEDIA_BENCH_DIR sets the folder (default the system's temporary folder). The files are removed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench_main.h"
#include "paired_runs.h"
#include "media/media_info.h"
#include "media/testing/media_bytes.h"

namespace {

namespace fs = std::filesystem;
using namespace zd::media::testing;

constexpr int kCallsPerBatch = 200;
constexpr double kGoalRatio = 1.25;

fs::path bench_folder() {
  const char* set = std::getenv("MEDIA_BENCH_DIR");
  return (set != nullptr ? fs::path(set) : fs::temp_directory_path()) / "media_bench";
}

// ftyp, a 64-bit mdat sized so that the file is `total` bytes long, then moov with its mvhd.
fs::path make_mp4(const std::string& name, std::uint64_t total) {
  const std::string ftyp = box("ftyp", "isom");
  const std::string moov = box("moov", box("mvhd", movie_header_v1(600, 7200)));
  const std::uint64_t mdat = total - ftyp.size() - moov.size();
  const fs::path path = bench_folder() / name;
  fs::remove(path);
  write_at(path, 0, ftyp + be32(1) + "mdat" + be64(mdat));
  write_at(path, ftyp.size() + mdat, moov);
  return path;
}

std::uint64_t bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  for (std::string line; std::getline(io, line);) {
    if (line.starts_with("rchar:")) return std::stoull(line.substr(6));
  }
  throw std::runtime_error("no rchar in /proc/self/io");
}

double batch_seconds(const fs::path& path) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCallsPerBatch; ++i) {
    auto info = zd::media::read_media_info(path);
    if (!info || info->duration_seconds != 12.0) throw std::runtime_error("the benchmark file did not inspect");
    benchmark::DoNotOptimize(info);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_InspectMoovAfterMdat(benchmark::State& state) {
  fs::create_directories(bench_folder());
  const fs::path large = make_mp4("large.mp4", std::uint64_t{2} << 30);
  const fs::path small = make_mp4("small.mp4", 4096);
  zd::bench::PairedRuns batches;  // seconds per call
  std::uint64_t large_bytes = 0;
  for (auto _ : state) {
    batches.run(
        batches.baseline.size(), [&] { return batch_seconds(small) / kCallsPerBatch; },
        [&] {
          const std::uint64_t before = bytes_read_so_far();
          const double seconds = batch_seconds(large) / kCallsPerBatch;
          large_bytes += bytes_read_so_far() - before;
          return seconds;
        });
  }
  zd::bench::report_pairs(state, batches);
  state.counters["large_read_B"] =
      static_cast<double>(large_bytes) / (static_cast<double>(state.iterations()) * kCallsPerBatch);
}

BENCHMARK(BM_InspectMoovAfterMdat)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// After the table, one line per goal.
void print_lines(const zd::bench::RecordingReporter& reporter) {
  zd::bench::print_ratio(reporter, "BM_InspectMoovAfterMdat",
                         "read_media_info of a 2 GiB MP4 whose moov follows its media data / of a 4 KiB one, per call",
                         kGoalRatio);
  if (const auto* inspected = reporter.run("BM_InspectMoovAfterMdat")) {
    const double bytes = (*inspected)["large_read_B"];
    zd::bench::print_goal(zd::bench::text("bytes read per call of the 2 GiB MP4: %.0f", bytes),
                          "<= 4096, the small file's size", bytes <= 4096);
  }
}

}  // namespace

int main(int argc, char** argv) { return zd::bench::run_benchmarks(argc, argv, bench_folder(), print_lines); }
