// Exporting a proof file of a sealed 1 GiB asset, and checking an exported package against that original.
//   export: export_qvrproof's work (decrypt the original into a private copy, check it, sign, write the proof file)
//           against bare OpenSSL in one thread doing its passes: AES-256-GCM open and SHA-256 into a file, fsync;
//           SHA-256 of that file; SHA-256 and AES-256-GCM into the proof file, fsync (goal <= 1.2x; peak growth
//           < 64 MiB).
//   verify: verify_proof_package's work on the original against sha256_file of it (goal <= 1.1x).
// Each run is a process of its own (forked_timing.h).
//
// PROOF_EXPORT_BENCH_BYTES sets the media size (default 1 GiB); the files sit in a folder under $TMPDIR (default
// /var/tmp), removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive/archive_root.h"
#include "bench_main.h"
#include "forked_timing.h"
#include "keys/scripted_key_store.h"
#include "original/originals.h"
#include "package_export/package_export.h"
#include "package_export/package_verification.h"
#include "platform/scripted_dialogs.h"
#include "proof_baseline.h"
#include "proof_export/proof_export.h"
#include "seal/seal_file.h"
#include "util/file_digest.h"

namespace {

namespace fs = std::filesystem;
using namespace zd::bench;

std::uint64_t media_bytes() { return bytes_from_env("PROOF_EXPORT_BENCH_BYTES"); }

fs::path bench_folder() { return scratch_folder("proof_export_bench"); }

fs::path source_path() { return bench_folder() / "clip.mov"; }
fs::path export_path() { return bench_folder() / "clip.qvrproof"; }
fs::path package_path() { return bench_folder() / "clip.qvn"; }
fs::path baseline_copy() { return bench_folder() / "baseline-copy.bin"; }
fs::path baseline_proof() { return bench_folder() / "baseline.qvrproof"; }

// One asset sealed into the Archive root of a private data folder; the source stays as the original to verify.
struct SealedAsset {
  zd::testing::ScriptedKeyStore store;
  fs::path root;
  zd::archive::Asset asset;
  fs::path original_proof;
  proof_format::ChunkKey key{};

  SealedAsset() {
    ::setenv("XDG_DATA_HOME", (bench_folder() / "data").c_str(), 1);
    make_pseudo_random_file(source_path(), media_bytes());
    const auto found_root = zd::archive::archive_root();
    check(found_root.has_value(), "no Archive root");
    root = *found_root;
    const auto sealed = zd::seal::seal_file(zd::seal::SealContext{.key_store = store}, root, source_path(), "bench",
                                            "Bench", nullptr, {}, std::nullopt);
    check(sealed.has_value(), "the seal failed");
    asset = *sealed;
    const auto proof = zd::original::original_proof_path(root, asset.id);
    check(proof.has_value(), "no original proof");
    original_proof = *proof;
    const auto unlock_key = zd::original::open_asset_original_key(store, root, asset.id);
    check(unlock_key.has_value(), "no original key");
    key = proof_chunk_key(original_proof, *unlock_key);
  }
};

SealedAsset& sealed_asset() {
  static SealedAsset sealed;
  return sealed;
}

void baseline_export(const SealedAsset& sealed) {
  const int copy = ::open(baseline_copy().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  check(copy >= 0, "open failed");
  open_proof_chunks(sealed.original_proof, sealed.key, media_bytes(), copy);
  check(::fsync(copy) == 0, "fsync failed");
  ::close(copy);
  write_proof_chunks(baseline_copy(), baseline_proof(), sealed.key);
  fs::remove(baseline_copy());
}

void library_export(SealedAsset& sealed) {
  zd::ScriptedDialogs dialogs({zd::ScriptedAnswer::chosen({export_path()})});
  const auto exported = zd::export_proof(sealed.store, dialogs, sealed.asset.id, "https://proofs.example/");
  check(exported.has_value() && exported->has_value(), "the export failed");
}

void BM_ExportProof(benchmark::State& state) {
  SealedAsset& sealed = sealed_asset();
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    // Both write new files; replacing old ones would time their removal as well.
    fs::remove(baseline_proof());
    fs::remove(export_path());
    sides.run(iteration++, [&] { baseline_export(sealed); }, [&] { library_export(sealed); });
  }
  report(state, sides, media_bytes());
}

void BM_VerifyPackage(benchmark::State& state) {
  SealedAsset& sealed = sealed_asset();
  zd::ScriptedDialogs dialogs({zd::ScriptedAnswer::chosen({package_path()})});
  const auto saved = zd::export_package(dialogs, sealed.asset.id);
  check(saved.has_value() && saved->has_value(), "the package export failed");
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    sides.run(
        iteration++, [] { check(zd::sha256_file(source_path()).has_value(), "sha256_file failed"); },
        [] {
          const auto verified = zd::verify_package_file(package_path(), source_path());
          check(verified.has_value() && verified->match, "the package does not match");
        });
  }
  report(state, sides, media_bytes());
}

// Even counts, so that each side goes first equally often.
BENCHMARK(BM_ExportProof)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerifyPackage)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

// After the table, one line per goal.
void print_lines(const RecordingReporter& reporter) {
  print_ratio(reporter, "BM_ExportProof",
              "export_proof of a sealed " + size_text(media_bytes()) + " asset / bare OpenSSL doing its passes", 1.2);
  print_peak_growth(reporter, "BM_ExportProof", "growth of the peak resident memory during the export", 64);
  print_ratio(reporter, "BM_VerifyPackage", "verify_package_file against the original / sha256_file of it", 1.1);
}

}  // namespace

int main(int argc, char** argv) { return zd::bench::run_benchmarks(argc, argv, bench_folder(), print_lines); }
