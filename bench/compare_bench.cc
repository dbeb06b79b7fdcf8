// Comparing a suspect of 1 GiB with a sealed original whose preview copy is present, each side timed in a
// process of its own (forked_timing.h):
//   a matching suspect against three bare OpenSSL SHA-256 passes (the preview's check, the original's digest and
//   the suspect's) (goal <= 1.2x);
//   a suspect differing in its last byte against those three passes plus one read of both files side by side
//   (goal <= 1.2x).
// Both files are streamed, never held whole: library_peak_growth_MiB is how far a comparison raised the process's
// peak resident memory (goal < 64 MiB).
//
// COMPARE_BENCH_BYTES sets the media size (default 1 GiB); the files sit in a folder under $TMPDIR (default
// /var/tmp), removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "archive/package_dirs.h"
#include "bench_main.h"
#include "compare/compare_files.h"
#include "forked_timing.h"
#include "keys/scripted_key_store.h"
#include "original/original_lock.h"
#include "original/originals.h"
#include "original/preview.h"
#include "playback/player.h"
#include "util/file_digest.h"
#include "util/read_file.h"

namespace {

namespace fs = std::filesystem;
using namespace zd::bench;

constexpr std::size_t kBlockBytes = 1024 * 1024;

std::uint64_t media_bytes() { return bytes_from_env("COMPARE_BENCH_BYTES"); }

fs::path bench_folder() { return scratch_folder("compare_bench"); }

// An Archive root with one sealed asset and its preview copy, and two suspects:
// a copy of the original and one whose last byte differs.
struct Sealed {
  zd::testing::ScriptedKeyStore store;
  fs::path root = bench_folder() / "archive";
  zd::archive::Asset asset;
  fs::path matching = bench_folder() / "matching.mov";
  fs::path differing = bench_folder() / "differing.mov";
  fs::path preview;

  Sealed() {
    make_pseudo_random_file(matching, media_bytes());
    const auto digest = zd::sha256_file(matching);
    check(digest.has_value(), "cannot digest the source");
    asset.id = "bench-asset";
    asset.filename = "clip.mov";
    asset.byte_size = digest->byte_count;
    asset.mime_type = "video/quicktime";
    asset.sha256 = digest->sha256_hex;
    const auto package = zd::archive::default_package_dir(root, asset.id);
    check(package.has_value(), "no package folder");
    {
      const std::lock_guard lock(zd::original::ORIGINAL_LOCK);
      const auto sealed = zd::original::seal_original(store, *package,
                                                      zd::original::SealRequest{.asset_id = asset.id,
                                                                                .source = matching,
                                                                                .mime_type = asset.mime_type,
                                                                                .filename = asset.filename,
                                                                                .expected_sha256 = asset.sha256});
      check(sealed.has_value(), "seal_original failed");
    }
    const auto made = zd::original::ensure_original_preview(store, root, asset);
    check(made.has_value(), "ensure_original_preview failed");
    preview = *made;

    fs::copy_file(matching, differing, fs::copy_options::overwrite_existing);
    const int fd = ::open(differing.c_str(), O_RDWR | O_CLOEXEC);
    check(fd >= 0, "open failed");
    std::uint8_t last = 0;
    const auto end = static_cast<off_t>(media_bytes() - 1);
    check(::pread(fd, &last, 1, end) == 1, "pread failed");
    last ^= 0xFF;
    check(::pwrite(fd, &last, 1, end) == 1, "pwrite failed");
    ::close(fd);
  }
};

Sealed& sealed() {
  static Sealed files;
  return files;
}

void bare_sha256(const fs::path& path, std::vector<std::uint8_t>& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  check(fd >= 0, "open failed");
  EVP_MD_CTX* sha = EVP_MD_CTX_new();
  check(EVP_DigestInit_ex(sha, EVP_sha256(), nullptr) == 1, "digest init failed");
  for (std::size_t got; (got = read_full(fd, buffer.data(), buffer.size())) > 0;)
    check(EVP_DigestUpdate(sha, buffer.data(), got) == 1, "digest failed");
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  check(EVP_DigestFinal_ex(sha, digest, &length) == 1, "digest final failed");
  EVP_MD_CTX_free(sha);
  ::close(fd);
}

void three_passes(const fs::path& suspect) {
  std::vector<std::uint8_t> buffer(kBlockBytes);
  bare_sha256(sealed().preview, buffer);
  bare_sha256(sealed().preview, buffer);
  bare_sha256(suspect, buffer);
}

// Both files read side by side in 1 MiB blocks and compared.
void read_both(const fs::path& a, const fs::path& b) {
  std::vector<std::uint8_t> first(kBlockBytes);
  std::vector<std::uint8_t> second(kBlockBytes);
  const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
  const int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
  check(fa >= 0 && fb >= 0, "open failed");
  for (;;) {
    const std::size_t got_a = read_full(fa, first.data(), first.size());
    const std::size_t got_b = read_full(fb, second.data(), second.size());
    if (got_a != got_b || std::memcmp(first.data(), second.data(), got_a) != 0 || got_a == 0) break;
  }
  ::close(fa);
  ::close(fb);
}

void library_compare(const fs::path& suspect, bool match) {
  check(zd::start_player(0).has_value(), "the player did not start");
  const auto file = zd::open_regular_file(suspect, zd::FinalLink::kFollow);
  check(file.has_value(), "cannot open the suspect");
  const auto result = zd::compare_files(sealed().store, sealed().root, sealed().asset, {suspect, *file}, "suspect", {});
  check(result.has_value(), "compare_files failed");
  check(result->match == match, "unexpected answer");
}

void BM_MatchingSuspect(benchmark::State& state) {
  sealed();  // made here, not again in every forked run
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    sides.run(
        iteration++, [] { three_passes(sealed().matching); }, [] { library_compare(sealed().matching, true); });
  }
  report(state, sides, media_bytes());
}

void BM_SuspectDifferingInItsLastByte(benchmark::State& state) {
  sealed();  // made here, not again in every forked run
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    sides.run(
        iteration++,
        [] {
          three_passes(sealed().differing);
          read_both(sealed().preview, sealed().differing);
        },
        [] { library_compare(sealed().differing, false); });
  }
  report(state, sides, media_bytes());
}

// Even counts, so that each side goes first equally often.
BENCHMARK(BM_MatchingSuspect)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SuspectDifferingInItsLastByte)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

// After the table, one line per goal.
void print_lines(const RecordingReporter& reporter) {
  const std::string size = size_text(media_bytes());
  print_ratio(reporter, "BM_MatchingSuspect",
              "compare_files of a matching " + size + " suspect / three bare SHA-256 passes", 1.2);
  print_peak_growth(reporter, "BM_MatchingSuspect", "growth of the peak resident memory comparing it", 64);
  print_ratio(reporter, "BM_SuspectDifferingInItsLastByte",
              "compare_files of a " + size + " suspect differing in its last byte / three bare SHA-256 passes and "
              "one read of both files",
              1.2);
  print_peak_growth(reporter, "BM_SuspectDifferingInItsLastByte", "growth of the peak resident memory comparing it",
                    64);
}

}  // namespace

int main(int argc, char** argv) { return zd::bench::run_benchmarks(argc, argv, bench_folder(), print_lines); }
