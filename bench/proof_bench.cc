// Writing and fully verifying a large proof file that sits in the page cache,
// each against the same work done with bare OpenSSL calls in one thread:
//   write:  read and SHA-256 the source; read it again, SHA-256 and AES-256-GCM
//   it into an output file; fsync. verify: read the proof file,
//   AES-256-GCM-open and SHA-256 every chunk.
// Each run is a process of its own (forked_timing.h). The counters give both
// sides' wall time and CPU time (all threads: the library reads, hashes and
// encrypts on several), their ratios, and each side's peak resident memory.
// Neither has a goal for its time; memory stays bounded whatever the media's
// size, so the growth of the library's peak stays under 64 MiB.
//
// The key derivation in steps, as it reads outside proofs, against OpenSSL's
// PBKDF2 in one pass: at the writer's 210,000 rounds and at the 21,000,000 a
// phone transfer may still ask for; the goal is within 1.1x.
//
// PROOF_BENCH_BYTES sets the media size (default 1 GiB), PROOF_BENCH_DIR the
// folder (default the system's temporary folder). The files are removed at the
// end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_main.h"
#include "forked_timing.h"
#include "proof_baseline.h"
#include "proof_format/src/lib/crypto.h"
#include "proof_format/src/lib/proof_file.h"
#include "proof_format/src/lib/writer.h"

namespace {

namespace fs = std::filesystem;

using namespace zd::bench;

constexpr std::string_view kUnlockKey = "bench unlock key";

std::uint64_t media_bytes() { return bytes_from_env("PROOF_BENCH_BYTES"); }

fs::path bench_folder() {
  const char *set = std::getenv("PROOF_BENCH_DIR");
  return (set != nullptr ? fs::path(set) : fs::temp_directory_path()) /
         "proof_bench";
}

fs::path source_path() { return bench_folder() / "media.bin"; }
fs::path proof_path() { return bench_folder() / "media.qvrproof"; }
fs::path baseline_path() { return bench_folder() / "baseline.out"; }

void make_source() { make_pseudo_random_file(source_path(), media_bytes()); }

proof_format::WriteOptions bench_options() {
  proof_format::WriteOptions options("application/octet-stream", "media.bin",
                                     "media.bin");
  options.unlock_key = std::string(kUnlockKey);
  options.salt.emplace();
  options.salt->fill(1);
  return options;
}

void BM_WriteProof(benchmark::State &state) {
  make_source();
  const auto key = *proof_format::derive_key(
      kUnlockKey, std::vector<std::uint8_t>(16, 1), 210000);
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    // Both write a new file, as sealing does; replacing an old one would time
    // its removal as well.
    fs::remove(baseline_path());
    fs::remove(proof_path());
    sides.run(
        iteration++, [&] { write_proof_chunks(source_path(), baseline_path(), key); },
        [] {
          check(proof_format::write_proof(source_path(), proof_path(),
                                          bench_options())
                    .has_value(),
                "write_proof failed");
        });
  }
  report(state, sides, media_bytes());
}

void BM_VerifyProof(benchmark::State &state) {
  make_source();
  if (!fs::exists(proof_path())) {
    check(
        proof_format::write_proof(source_path(), proof_path(), bench_options())
            .has_value(),
        "write_proof failed");
  }
  const auto key = *proof_format::derive_key(
      kUnlockKey, std::vector<std::uint8_t>(16, 1), 210000);
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    sides.run(
        iteration++,
        [&] { open_proof_chunks(proof_path(), key, media_bytes()); },
        [] {
          check(proof_format::check_proof_file(proof_path(), kUnlockKey)
                    .has_value(),
                "the proof file does not verify");
        });
  }
  report(state, sides, media_bytes());
}

void BM_DeriveKeyInSteps(benchmark::State &state) {
  const auto rounds = static_cast<std::uint64_t>(state.range(0));
  const std::vector<std::uint8_t> salt(16, 1);
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    sides.run(
        iteration++,
        [&] {
          std::array<std::uint8_t, 32> key{};
          check(PKCS5_PBKDF2_HMAC(kUnlockKey.data(), static_cast<int>(kUnlockKey.size()), salt.data(),
                                  static_cast<int>(salt.size()), static_cast<int>(rounds), EVP_sha256(),
                                  static_cast<int>(key.size()), key.data()) == 1,
                "PKCS5_PBKDF2_HMAC failed");
        },
        [&] {
          const auto key = proof_format::derive_key_in_steps(kUnlockKey, salt, rounds,
                                                             [](std::uint64_t, std::uint64_t) { return true; });
          check(key && *key, "derive_key_in_steps failed");
        });
  }
  report(state, sides, 0);
}

// Even counts, so that each side goes first equally often.
BENCHMARK(BM_DeriveKeyInSteps)
    ->Arg(210000)
    ->Arg(21000000)
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WriteProof)
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_VerifyProof)
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// After the table, one line per goal.
void print_lines(const RecordingReporter &reporter) {
  for (const char *rounds : {"210000", "21000000"}) {
    print_ratio(reporter, std::string("BM_DeriveKeyInSteps/") + rounds,
                std::string("derive_key_in_steps at ") + rounds + " rounds / OpenSSL's PBKDF2 in one pass", 1.1);
  }
  const std::string size = size_text(media_bytes());
  print_ratio(reporter, "BM_WriteProof", "write_proof of " + size + " / bare OpenSSL's passes into a file, fsync", 0);
  print_peak_growth(reporter, "BM_WriteProof", "growth of the peak resident memory writing it", 64);
  print_ratio(reporter, "BM_VerifyProof", "check_proof_file of it / bare OpenSSL opening every chunk", 0);
  print_peak_growth(reporter, "BM_VerifyProof", "growth of the peak resident memory checking it", 64);
}

} // namespace

int main(int argc, char** argv) { return zd::bench::run_benchmarks(argc, argv, bench_folder(), print_lines); }
