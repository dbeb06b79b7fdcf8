// Thumbnails. BM_Thumbnail24MP makes the thumbnail of a 6000x4000 JPEG (decode, fit to 760x507, encode) against
// libjpeg-turbo's plain decode of the whole picture plus the encode of the 760x507 result alone, each iteration
// running both on the same machine state. Goals: ratio <= 1.5, and a peak of resident memory under twice the
// decoded RGB bytes.
// BM_HostilePicture times make_thumbnail, in a process of its own, on small files that claim large pictures: the
// ones that once held a seal for a minute, and the largest each budget still lets through. Goal: none takes more
// than 2 s or a peak of 256 MB resident (each file is about 1 MB or less). PNGs of compressed text chunks (each
// chunk inflating to nearly 8 MB) and a 48 MP progressive photo beside its baseline twin have the goal of 10 s
// and 512 MB.
// BM_Poster* time each poster tool on media made here (a 2-s clip, a one-page PDF, an RTF); a poster has 8 s.
//
// THUMBNAIL_BENCH_DIR sets the folder (default the system's temporary folder); it is removed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// clang-format off
#include <cstdio>  // before jpeglib.h, which uses FILE without declaring it
#include <jpeglib.h>
// clang-format on

#include "bench_main.h"
#include "forked_timing.h"
#include "paired_runs.h"
#include "thumbnail/fit_image.h"
#include "thumbnail/hostile_pictures.h"
#include "thumbnail/jpeg_writer.h"
#include "thumbnail/placeholder.h"
#include "thumbnail/poster.h"
#include "thumbnail/test_media.h"
#include "thumbnail/test_pictures.h"
#include "thumbnail/thumbnail.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;

fs::path bench_folder() {
  const char* set = std::getenv("THUMBNAIL_BENCH_DIR");
  return (set != nullptr ? fs::path(set) : fs::temp_directory_path()) / "thumbnail_bench";
}
fs::path photo_path() { return bench_folder() / "photo.jpg"; }

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// A camera-like JPEG: smooth light with fine grain, 4:2:0 at quality 90, as libjpeg writes by default, baseline or
// with libjpeg's progressive scans.
std::vector<std::uint8_t> camera_like_jpeg(std::uint32_t width, std::uint32_t height, bool progressive) {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(std::size_t{width} * 3);
  std::uint32_t grain = 12345;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      grain = grain * 1103515245 + 12345;
      const int noise = static_cast<int>((grain >> 16) & 15) - 8;
      row[x * 3] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(x * 200 / width) + 30 + noise, 0, 255));
      row[x * 3 + 1] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(y * 180 / height) + 40 + noise, 0, 255));
      row[x * 3 + 2] = static_cast<std::uint8_t>(std::clamp(static_cast<int>((x + y) % 512 / 3) + noise, 0, 255));
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

void make_photo() {
  if (fs::exists(photo_path())) return;
  zd::testing::write_bytes(photo_path(), camera_like_jpeg(kWidth, kHeight, false));
}

// libjpeg-turbo alone: the whole picture decoded into one RGB buffer, made and touched beforehand so that the
// baseline times decoding, not the page faults of a fresh buffer.
void plain_decode(std::vector<std::uint8_t>& pixels) {
  std::FILE* in = std::fopen(photo_path().c_str(), "rb");
  check(in != nullptr, "cannot read the photo");
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, in);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const std::size_t stride = std::size_t{info.output_width} * 3;
  check(pixels.size() == stride * info.output_height, "wrong buffer");
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[8];
    for (int i = 0; i < 8; ++i)
      rows[i] = pixels.data() + std::min<std::size_t>(info.output_scanline + i, info.output_height - 1) * stride;
    jpeg_read_scanlines(&info, rows, 8);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(in);
}

double resident_mib(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field)) return std::stod(line.substr(std::string_view(field).size())) / 1024;
  return 0;
}

struct Timed {
  double seconds;
  double peak_mib;  // growth of the resident set over what it was at the start
};

Timed timed(const std::function<void()>& run) {
  std::ofstream("/proc/self/clear_refs") << "5";
  const double before = resident_mib("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  run();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return {elapsed.count(), resident_mib("VmHWM:") - before};
}

void BM_Thumbnail24MP(benchmark::State& state) {
  make_photo();
  const zd::RgbImage result = zd::testing::pattern_image(760, 507);
  std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 3, 1);
  std::vector<double> baseline, library;
  double baseline_peak = 0, library_peak = 0;
  for (auto _ : state) {
    const Timed plain = timed([&] {
      plain_decode(pixels);
      benchmark::DoNotOptimize(pixels.data());
      benchmark::DoNotOptimize(zd::encode_thumbnail_jpeg(result));
    });
    const Timed thumbnail = timed([] { check(zd::fit_image_to_jpeg(photo_path()).has_value(), "no thumbnail"); });
    baseline.push_back(plain.seconds);
    library.push_back(thumbnail.seconds);
    baseline_peak = std::max(baseline_peak, plain.peak_mib);
    library_peak = std::max(library_peak, thumbnail.peak_mib);
  }
  const double decoded_mib = double{kWidth} * kHeight * 3 / (1024 * 1024);
  state.counters["baseline_s"] = zd::bench::median(baseline);
  state.counters["library_s"] = zd::bench::median(library);
  state.counters["slowest_baseline_s"] = zd::bench::slowest(baseline);
  state.counters["slowest_library_s"] = zd::bench::slowest(library);
  state.counters["ratio"] = zd::bench::median_ratio(library, baseline);
  state.counters["decoded_MiB"] = decoded_mib;
  state.counters["baseline_peak_MiB"] = baseline_peak;
  state.counters["thumbnail_peak_MiB"] = library_peak;
}

// A file that claims a large picture, and whether its thumbnail is the picture (within every budget) or the
// placeholder.
struct Hostile {
  const char* name;
  std::vector<std::uint8_t> (*make)();
  bool fitted;
  double goal_seconds = 2;
  double goal_mb = 256;
  void (*write_sparse)(const fs::path&) = nullptr;  // in place of `make`, for files of gigabytes of zeros
};

// Each iteration makes the thumbnail in a process of its own; a thumbnail other than the one expected fails the run.
void BM_HostilePicture(benchmark::State& state, const Hostile& hostile) {
  const fs::path file = bench_folder() / hostile.name;
  if (hostile.write_sparse != nullptr) {
    hostile.write_sparse(file);
  } else {
    zd::testing::write_bytes(file, hostile.make());
  }
  double slowest = 0, slowest_cpu = 0, peak_mib = 0;
  for (auto _ : state) {
    zd::bench::Timed run;
    try {
      run = zd::bench::timed([&] {
        check(zd::is_placeholder_thumbnail(zd::make_thumbnail(file, "image")) != hostile.fitted, "other thumbnail");
      });
    } catch (const std::runtime_error&) {
      state.SkipWithError(hostile.fitted ? "placeholder instead of the picture" : "a picture instead of refusal");
      return;
    }
    slowest = std::max(slowest, run.seconds);
    slowest_cpu = std::max(slowest_cpu, run.cpu_seconds);
    peak_mib = std::max(peak_mib, run.peak_mib);
  }
  state.counters["file_kB"] = static_cast<double>(fs::file_size(file)) / 1000;
  state.counters["slowest_s"] = slowest;
  state.counters["slowest_cpu_s"] = slowest_cpu;
  state.counters["peak_MB"] = peak_mib * 1.048576;
}

using zd::testing::blank_jpeg;
using zd::testing::blank_png;
constexpr int kGrey = 0, kRgb = 2;

std::vector<std::uint8_t> gif_screen(std::uint16_t width, std::uint16_t height) {
  const zd::testing::GifFrame dot{0, 0, 1, 1, {1}};
  return zd::testing::gif_bytes(width, height, std::vector<std::uint8_t>{0, 0, 0, 255, 255, 255}, std::span(&dot, 1));
}

// clang-format off
const Hostile kHostile[] = {
  // Once 45 s and 1.5 GB, 49 s and 1.5 GB, 70 s and 283 MB.
  {"grey1-interlaced-23170.png", [] { return blank_png(23170, 23170, 1, kGrey, true); }, false},
  {"grey8-536870912x1.png", [] { return blank_png(536870912, 1, 8, kGrey, false); }, false},
  {"progressive-12000-883-scans.jpg", [] { return blank_jpeg(12000, 12000, 883); }, false},
  {"progressive-4000-883-scans.jpg", [] { return blank_jpeg(4000, 4000, 883); }, false},
  {"screen-16384x8192.gif", [] { return gif_screen(16384, 8192); }, false},
  // At the edge of each budget.
  {"grey8-16384x12288.png", [] { return blank_png(16384, 12288, 8, kGrey, false); }, true},
  {"rgb8-16384x4096.png", [] { return blank_png(16384, 4096, 8, kRgb, false); }, true},
  {"grey1-interlaced-8192x4096.png", [] { return blank_png(8192, 4096, 1, kGrey, true); }, true},
  {"screen-8192x4096.gif", [] { return gif_screen(8192, 4096); }, true},
  {"progressive-6000-11-scans.jpg", [] { return blank_jpeg(6000, 6000, 11); }, true},
  {"progressive-4096-24-scans.jpg", [] { return blank_jpeg(4096, 4096, 24); }, true},
  {"progressive-16-300-scans.jpg", [] { return blank_jpeg(16, 16, 300); }, true},
  {"grey-16384x16384.jpg", [] { return blank_jpeg(16384, 16384); }, true},
  {"colour-13377x13377.jpg", [] { return zd::testing::blank_colour_jpeg(13377, 13377); }, true},
  {"grey-20000x15000.jpg", [] { return blank_jpeg(20000, 15000); }, true},
  // Once 11.5 s and 524 MB, 32 s and 961 MB, 57 s and 3.0 GB, each ending in the placeholder.
  {"ztxt-65-chunks.png", [] { return zd::testing::png_with_text_chunks("zTXt", 65, 7'900'000); }, true, 10, 512},
  {"itxt-120-chunks.png", [] { return zd::testing::png_with_text_chunks("iTXt", 120, 7'900'000); }, true, 10, 512},
  {"ztxt-390-chunks.png", [] { return zd::testing::png_with_text_chunks("zTXt", 390, 7'900'000); }, true, 10, 512},
  // Once the placeholder beside its twin's thumbnail.
  {"photo-48mp-progressive.jpg", [] { return camera_like_jpeg(8000, 6000, true); }, true, 10, 512},
  {"photo-48mp-baseline.jpg", [] { return camera_like_jpeg(8000, 6000, false); }, true, 10, 512},
  // Once 41-63 s, 14 s, 56-96 s and 53-73 s: decoders that passed over what they read between looks at the deadline.
  {"gif-1x1-of-30mb-of-clear-codes.gif", [] { return zd::testing::gif_of_clear_codes(30 << 20); }, false},
  {"gif-of-1200000-comments.gif", [] { return zd::testing::gif_after_comments(1'200'000); }, false},
  {"png-of-4096-unknown-chunks-of-8mb.png", nullptr, false, 2, 256,
   [](const fs::path& file) { zd::testing::write_png_with_unknown_chunks(file, 4096, 7'999'000); }},
  {"jpeg-of-32gib-of-zeros-after-start.jpg", nullptr, false, 2, 256,
   [](const fs::path& file) { zd::testing::write_jpeg_with_zeros_after_start(file, 32ull << 30); }},
  // Once 76 MB before any image data.
  {"gif-19-bytes-of-5000x5000.gif", [] {
     std::vector<std::uint8_t> bytes = gif_screen(5000, 5000);
     bytes.resize(19);
     return bytes;
   }, false, 2, 64},
};
// clang-format on

void time_poster(benchmark::State& state, const fs::path& file, const char* kind) {
  zd::PosterTools tools;
  tools.time_limit = 120s;  // measure the tool, even beyond the 8 s a poster has
  double slowest = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    check(zd::quicklook_poster(file, kind, tools).has_value(), "no poster");
    slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["slowest_s"] = slowest;
}

void BM_PosterVideo(benchmark::State& state) {
  const fs::path clip = bench_folder() / "clip.mp4";
  if (!fs::exists(clip)) check(zd::testing::make_test_clip(clip), "ffmpeg could not make the clip");
  time_poster(state, clip, "video");
}

void BM_PosterPdf(benchmark::State& state) {
  const fs::path pdf = bench_folder() / "page.pdf";
  fs::create_directories(bench_folder());
  std::ofstream(pdf) << zd::testing::one_page_pdf();
  time_poster(state, pdf, "pdf");
}

// Every run starts the office suite on the one profile that every conversion reuses; the first run makes it.
void BM_PosterDocument(benchmark::State& state) {
  const fs::path rtf = bench_folder() / "note.rtf";
  fs::create_directories(bench_folder());
  std::ofstream(rtf) << zd::testing::short_rtf();
  time_poster(state, rtf, "document");
}

BENCHMARK(BM_Thumbnail24MP)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
const bool kHostileRegistered = [] {
  for (const Hostile& hostile : kHostile)
    benchmark::RegisterBenchmark((std::string("BM_HostilePicture/") + hostile.name).c_str(), BM_HostilePicture,
                                 hostile)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return true;
}();
BENCHMARK(BM_PosterVideo)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PosterPdf)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PosterDocument)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// After the table, one line per goal.
void print_lines(const zd::bench::RecordingReporter& reporter) {
  using zd::bench::print_goal, zd::bench::text, zd::bench::duration_text;
  zd::bench::print_ratio(reporter, "BM_Thumbnail24MP",
                         "fit_image_to_jpeg of a 6000x4000 JPEG / libjpeg-turbo's decode of it and the thumbnail's "
                         "encode",
                         1.5);
  if (const auto* made = reporter.run("BM_Thumbnail24MP")) {
    const double per_decoded = (*made)["thumbnail_peak_MiB"] / (*made)["decoded_MiB"];
    print_goal(text("growth of the peak resident memory making it: %.1f MiB, %.2fx the decoded RGB bytes",
                    (*made)["thumbnail_peak_MiB"], per_decoded),
               "< 2x", per_decoded < 2);
  }
  for (const Hostile& hostile : kHostile) {
    const auto* made = reporter.run(std::string("BM_HostilePicture/") + hostile.name);
    if (made == nullptr) continue;
    const double seconds = (*made)["slowest_s"];
    const double peak_mb = (*made)["peak_MB"];
    print_goal(text("make_thumbnail of %s (%.1f kB), %s: slowest %s, peak %.1f MB", hostile.name, (*made)["file_kB"],
                    hostile.fitted ? "fitted" : "placeholder", duration_text(seconds).c_str(), peak_mb),
               text("<= %g s and %g MB", hostile.goal_seconds, hostile.goal_mb),
               seconds <= hostile.goal_seconds && peak_mb <= hostile.goal_mb);
  }
  for (const auto& [run, what] : {std::pair{"BM_PosterVideo", "a 2-s clip"},
                                  std::pair{"BM_PosterPdf", "a one-page PDF"},
                                  std::pair{"BM_PosterDocument", "an RTF note"}}) {
    if (const auto* made = reporter.run(run)) {
      const double seconds = (*made)["slowest_s"];
      print_goal(text("poster of %s: slowest %s", what, duration_text(seconds).c_str()), "< 8 s", seconds < 8);
    }
  }
}

}  // namespace

int main(int argc, char** argv) { return zd::bench::run_benchmarks(argc, argv, bench_folder(), print_lines); }
