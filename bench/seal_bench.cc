// Sealing a file of 1 GiB that sits in the page cache on this machine's disk, against four bare SHA-256 passes over
// it in one thread (goal <= 1.15x). A seal reads the file for its digest, twice more to write its proof (digest and
// encryption) and the proof once more to check it; the key derivations, the thumbnail, the records, the envelope
// and the catalogue must hide behind those four passes. Each run is a process of its own (forked_timing.h);
// library_peak_growth_MiB is how far the seal raised the process's peak resident memory (goal < 96 MiB; the poster
// tool is a process of its own and not counted).
//
// SEAL_BENCH_BYTES sets the file size (default 1 GiB); the files sit in a folder under $TMPDIR (default /var/tmp),
// removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench_main.h"
#include "forked_timing.h"
#include "keys/scripted_key_store.h"
#include "seal/seal_file.h"

namespace {

namespace fs = std::filesystem;
using namespace zd::bench;

constexpr std::size_t kBlockBytes = 1024 * 1024;

std::uint64_t media_bytes() { return bytes_from_env("SEAL_BENCH_BYTES"); }

fs::path bench_folder() { return scratch_folder("seal_bench"); }

fs::path source_path() { return bench_folder() / "clip.mov"; }
fs::path root_path() { return bench_folder() / "archive"; }

// One bare pass: read the file in 1 MiB blocks and SHA-256 it.
void sha256_pass(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  check(fd >= 0, "open failed");
  EVP_MD_CTX* sha = EVP_MD_CTX_new();
  check(EVP_DigestInit_ex(sha, EVP_sha256(), nullptr) == 1, "digest init failed");
  std::vector<std::uint8_t> block(kBlockBytes);
  for (;;) {
    const std::size_t got = read_full(fd, block.data(), block.size());
    if (got == 0) break;
    check(EVP_DigestUpdate(sha, block.data(), got) == 1, "digest failed");
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  check(EVP_DigestFinal_ex(sha, digest, &length) == 1, "digest final failed");
  EVP_MD_CTX_free(sha);
  ::close(fd);
}

void BM_SealFile(benchmark::State& state) {
  make_pseudo_random_file(source_path(), media_bytes());
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    // Every seal starts from an empty Archive root, as the first seal of a new one.
    fs::remove_all(root_path());
    fs::create_directories(root_path());
    sides.run(
        iteration++,
        [] {
          for (int pass = 0; pass < 4; ++pass) sha256_pass(source_path());
        },
        [] {
          zd::testing::ScriptedKeyStore store;
          const auto sealed = zd::seal::seal_file(zd::seal::SealContext{.key_store = store}, root_path(),
                                                  source_path(), "bench", "Bench", nullptr, {}, std::nullopt);
          check(sealed.has_value(), "the seal failed");
        });
  }
  report(state, sides, media_bytes());
}

// An even count, so that each side goes first equally often.
BENCHMARK(BM_SealFile)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// After the table, one line per goal.
void print_lines(const RecordingReporter& reporter) {
  print_ratio(reporter, "BM_SealFile",
              "seal_file of a " + size_text(media_bytes()) + " file into an empty Archive / four bare SHA-256 passes",
              1.15);
  print_peak_growth(reporter, "BM_SealFile", "growth of the peak resident memory during a seal", 96);
}

}  // namespace

int main(int argc, char** argv) { return zd::bench::run_benchmarks(argc, argv, bench_folder(), print_lines); }
