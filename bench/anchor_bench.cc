// verify_anchor of a pending 1 GiB seal against the loopback relay stand-in,
// which confirms it, against a bare full check of the same proof file: bare
// OpenSSL opens every chunk of original.qvrproof and SHA-256s it in one thread
// (goal <= 1.2x). Each run is a process of its own (forked_timing.h);
// library_peak_growth_MiB is how far the library's run raised the process's
// peak resident memory (goal < 64 MiB). The package folder holds the same files
// after every run: the original is never written out.
//
// ANCHOR_BENCH_BYTES sets the media size (default 1 GiB); the files sit in a
// folder under $TMPDIR (default /var/tmp), removed at the end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_main.h"
#include "anchor_verify/anchor_format.h"
#include "anchor_verify/anchor_record.h"
#include "anchor_verify/anchor_steps.h"
#include "anchor_verify/testing/relay_stand_in.h"
#include "archive/package_dirs.h"
#include "forked_timing.h"
#include "keys/scripted_key_store.h"
#include "keys/signing_key.h"
#include "original/originals.h"
#include "proof_baseline.h"
#include "seal/seal_file.h"

namespace {

namespace fs = std::filesystem;
using namespace zd::bench;

const std::string kHash = "0x" + std::string(64, 'b');

std::uint64_t media_bytes() { return bytes_from_env("ANCHOR_BENCH_BYTES"); }

fs::path bench_folder() { return scratch_folder("anchor_bench"); }

std::vector<fs::path> listing(const fs::path &folder) {
  std::vector<fs::path> names;
  for (const auto &entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  return names;
}

// An Archive root holding one sealed asset with a pending anchor, the device
// key already made, and the relay ready to confirm it.
struct PendingSeal {
  zd::testing::ScriptedKeyStore store;
  fs::path root = bench_folder() / "archive";
  zd::archive::Asset asset;
  fs::path package;
  fs::path proof;
  proof_format::ChunkKey key{};
  zd::anchor::testing::RelayStandIn relay;

  PendingSeal() {
    const fs::path source = bench_folder() / "clip.mov";
    make_pseudo_random_file(source, media_bytes());
    auto sealed = zd::seal::seal_file(zd::seal::SealContext{.key_store = store}, root, source, "bench", "Bench",
                                      nullptr, {}, std::nullopt);
    check(sealed.has_value(), "the seal failed");
    asset = *sealed;
    fs::remove(source);
    check(zd::signing_key_or_create(store).has_value(), "no signing key");
    package = zd::archive::default_package_dir(root, asset.id).value();
    proof = zd::original::original_proof_path(root, asset.id).value();
    const auto unlock_key = zd::original::open_asset_original_key(store, root, asset.id);
    check(unlock_key.has_value(), "no unlock key");
    key = proof_chunk_key(proof, *unlock_key);
    relay.answer({.body = zd::anchor::testing::confirmed_body(kHash, asset.sha256)});
  }

  void make_pending() {
    check(zd::anchor::record_anchor(root, asset.id, kHash, std::nullopt).has_value(), "record_anchor failed");
  }

  void verify() {
    const auto answer = zd::anchor::verify_anchor(store, relay.settings(), root, asset.id, "session-token");
    check(answer.has_value() && answer->seal_status == zd::archive::kAnchoredPolygon, "not confirmed");
  }
};

void BM_VerifyAnchor(benchmark::State &state) {
  PendingSeal seal;
  const auto files = listing(seal.package);
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    seal.make_pending();
    sides.run(
        iteration++, [&] { open_proof_chunks(seal.proof, seal.key, media_bytes()); }, [&] { seal.verify(); });
    check(listing(seal.package) == files, "verify_anchor left a file behind");
  }
  check(seal.relay.requests().size() == static_cast<std::size_t>(iteration), "one request per check");
  report(state, sides, media_bytes());
}

// An even count, so that each side goes first equally often.
BENCHMARK(BM_VerifyAnchor)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// After the table, one line per goal.
void print_lines(const RecordingReporter& reporter) {
  print_ratio(reporter, "BM_VerifyAnchor",
              "verify_anchor of a pending " + size_text(media_bytes()) + " seal / bare OpenSSL opening its proof", 1.2);
  print_peak_growth(reporter, "BM_VerifyAnchor", "growth of the peak resident memory during the check", 64);
}

}  // namespace

int main(int argc, char** argv) { return zd::bench::run_benchmarks(argc, argv, bench_folder(), print_lines); }
