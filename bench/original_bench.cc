// The plain preview of a sealed original of 1 GiB, each call against the same
// work done in one thread:
//   first call:  bare OpenSSL opens every chunk of original.qvrproof, SHA-256s
//   it and writes it into a new
//                file, then fsyncs it (goal <= 1.25x);
//   second call: the preview is reused, against sha256_file of it (goal
//   <= 1.1x).
// Each run is a process of its own (forked_timing.h); library_peak_growth_MiB
// is how far the library's run raised the process's peak resident memory (goal
// < 64 MiB).
//
// ORIGINAL_BENCH_BYTES sets the media size (default 1 GiB); the files sit in a
// folder under $TMPDIR (default /var/tmp), removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "bench_main.h"
#include "archive/package_dirs.h"
#include "forked_timing.h"
#include "keys/scripted_key_store.h"
#include "original/original_lock.h"
#include "original/originals.h"
#include "original/preview.h"
#include "proof_baseline.h"
#include "util/file_digest.h"

namespace {

namespace fs = std::filesystem;
using namespace zd::bench;

std::uint64_t media_bytes() { return bytes_from_env("ORIGINAL_BENCH_BYTES"); }

fs::path bench_folder() { return scratch_folder("original_bench"); }

fs::path baseline_path() { return bench_folder() / "baseline.out"; }

// An Archive root holding one asset whose original is sealed; the source is
// removed once sealed.
struct SealedAsset {
  zd::testing::ScriptedKeyStore store;
  fs::path root = bench_folder() / "archive";
  zd::archive::Asset asset;
  fs::path proof;
  proof_format::ChunkKey key{};

  SealedAsset() {
    const fs::path source = bench_folder() / "media.bin";
    make_pseudo_random_file(source, media_bytes());
    const auto digest = zd::sha256_file(source);
    check(digest.has_value(), "cannot digest the source");
    asset.id = "bench-asset";
    asset.filename = "clip.mov";
    asset.byte_size = digest->byte_count;
    asset.mime_type = "video/quicktime";
    asset.sha256 = digest->sha256_hex;
    const auto package = zd::archive::default_package_dir(root, asset.id);
    check(package.has_value(), "no package folder");
    fs::create_directories(*package);
    std::string unlock_key;
    {
      const std::lock_guard lock(zd::original::ORIGINAL_LOCK);
      const auto sealed = zd::original::seal_original(
          store, *package,
          zd::original::SealRequest{.asset_id = asset.id,
                                    .source = source,
                                    .mime_type = asset.mime_type,
                                    .filename = asset.filename,
                                    .expected_sha256 = asset.sha256});
      check(sealed.has_value(), "seal_original failed");
      unlock_key = *sealed;
    }
    fs::remove(source);
    const auto proof_path = zd::original::original_proof_path(root, asset.id);
    check(proof_path.has_value(), "no proof path");
    proof = *proof_path;
    key = proof_chunk_key(proof, unlock_key);
  }

  fs::path preview() {
    const auto made = zd::original::ensure_original_preview(store, root, asset);
    check(made.has_value(), "ensure_original_preview failed");
    return *made;
  }
};

SealedAsset &sealed_asset() {
  static SealedAsset sealed;
  return sealed;
}

void baseline_first_call(const SealedAsset &sealed) {
  const int out = ::open(baseline_path().c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  check(out >= 0, "open failed");
  open_proof_chunks(sealed.proof, sealed.key, media_bytes(), out);
  check(::fsync(out) == 0, "fsync failed");
  ::close(out);
}

void BM_FirstPreview(benchmark::State &state) {
  SealedAsset &sealed = sealed_asset();
  const fs::path preview = sealed.preview();
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    // Both write a new file; replacing an old one would time its removal as
    // well.
    fs::remove(baseline_path());
    fs::remove(preview);
    sides.run(
        iteration++, [&] { baseline_first_call(sealed); },
        [&] { sealed.preview(); });
  }
  fs::remove(baseline_path());
  report(state, sides, media_bytes());
}

void BM_SecondPreview(benchmark::State &state) {
  SealedAsset &sealed = sealed_asset();
  const fs::path preview = sealed.preview();
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    sides.run(
        iteration++,
        [&] {
          check(zd::sha256_file(preview).has_value(), "sha256_file failed");
        },
        [&] {
          check(sealed.preview() == preview, "the preview was not reused");
        });
  }
  report(state, sides, media_bytes());
}

// Even counts, so that each side goes first equally often.
BENCHMARK(BM_FirstPreview)
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SecondPreview)
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// After the table, one line per goal.
void print_lines(const RecordingReporter& reporter) {
  const std::string size = size_text(media_bytes());
  print_ratio(reporter, "BM_FirstPreview",
              "first preview of a sealed " + size + " original / bare OpenSSL opening its proof into a file, fsync",
              1.25);
  print_peak_growth(reporter, "BM_FirstPreview", "growth of the peak resident memory making it", 64);
  print_ratio(reporter, "BM_SecondPreview", "second preview, reused / sha256_file of it", 1.1);
  print_peak_growth(reporter, "BM_SecondPreview", "growth of the peak resident memory reusing it", 64);
}

} // namespace

int main(int argc, char** argv) { return zd::bench::run_benchmarks(argc, argv, bench_folder(), print_lines); }
