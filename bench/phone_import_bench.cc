// Importing a phone transfer of 20 proof files whose media total 1 GiB, against the same work done by hand in one
// thread: extract_proof_media of each proof into a file, then seal_into_archive of that file (goal <= 1.25x). Both
// start from an empty Archive. Each run is a process of its own (forked_timing.h); library_peak_growth_MiB is how far
// the import raised the process's peak resident memory (it must not grow with the media's size: goal < 64 MiB).
//
// PHONE_BENCH_BYTES sets the media total (default 1 GiB); the files sit in a folder under $TMPDIR (default
// /var/tmp), removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_main.h"
#include "archive/archive_root.h"
#include "archive/index_file.h"
#include "forked_timing.h"
#include "keys/scripted_key_store.h"
#include "phone_import/import_transfer.h"
#include "proof_format/src/lib/proof_file.h"
#include "proof_format/src/lib/writer.h"
#include "util/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace zd::bench;

constexpr int kFiles = 20;
constexpr std::string_view kKey = "phone bench key";

std::uint64_t media_bytes() { return bytes_from_env("PHONE_BENCH_BYTES"); }

// Fixed at the first call: each run points TMPDIR at a folder of its own.
const fs::path& bench_folder() {
  static const fs::path folder = [] {
    const char* set = std::getenv("TMPDIR");
    return fs::path(set != nullptr && *set != '\0' ? set : "/var/tmp") / "phone_import_bench";
  }();
  return folder;
}

fs::path transfer_folder() { return bench_folder() / "transfer"; }

// The transfer as a pick leaves it pending: 20 proof files under one key.
zd::PendingTransfer make_transfer() {
  fs::create_directories(transfer_folder());
  zd::PendingTransfer transfer{.transfer_file = transfer_folder() / "transfer.json",
                               .transfer_folder = transfer_folder(),
                               .unlock_key = std::string(kKey),
                               .files = {},
                               .transfer_identity = {}};
  for (int i = 0; i < kFiles; ++i) {
    const fs::path media = bench_folder() / "media.bin";
    fs::remove(media);
    make_pseudo_random_file(media, media_bytes() / kFiles + static_cast<std::uint64_t>(i));
    proof_format::WriteOptions options("video/quicktime", "clip", "clip-" + std::to_string(i) + ".bin");
    options.unlock_key = std::string(kKey);
    const std::string name = "clip-" + std::to_string(i) + ".qvrproof";
    const auto written = proof_format::write_proof(media, transfer_folder() / name, options);
    check(written.has_value(), "write_proof failed");
    transfer.files.push_back({name, written->media_len, written->media_sha256});
  }
  fs::remove(bench_folder() / "media.bin");
  check(::close(::open(transfer.transfer_file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)) == 0,
                   "cannot make the transfer file");
  return transfer;
}

// A fresh, empty data folder (and so Archive root) and temporary folder for one run.
void fresh_folders(std::string_view side) {
  const fs::path data = bench_folder() / side / "data";
  const fs::path temp = bench_folder() / side / "tmp";
  fs::remove_all(bench_folder() / side);
  fs::create_directories(data);
  fs::create_directories(temp);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  setenv("TMPDIR", temp.c_str(), 1);
}

class NoEvents final : public zd::EventSink {
 public:
  void emit(std::string_view, std::string) override {}
};

void BM_ImportPhoneTransfer(benchmark::State& state) {
  const zd::PendingTransfer transfer = make_transfer();
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    sides.run(
        iteration++,
        [&] {
          fresh_folders("baseline");
          zd::testing::ScriptedKeyStore store;
          const auto root = zd::archive::archive_root();
          check(root.has_value(), "no Archive root");
          const auto index = zd::archive::snapshot_index(*root);
          check(index.has_value(), "no catalogue");
          for (const zd::ManifestFile& file : transfer.files) {
            auto proof = proof_format::open_file(transfer_folder() / file.name, O_RDONLY | O_CLOEXEC);
            check(proof.has_value(), "cannot open a proof");
            const fs::path media = zd::system_temp_folder() / file.name;
            check(proof_format::extract_proof_media(std::move(*proof), kKey, media, 0600).has_value(),
                  "extract_proof_media failed");
            check(zd::seal::seal_into_archive(zd::seal::SealContext{.key_store = store}, *root, media,
                                              index->archives.front().id, {}, std::nullopt)
                      .has_value(),
                  "seal_into_archive failed");
            fs::remove(media);
          }
        },
        [&] {
          fresh_folders("library");
          zd::testing::ScriptedKeyStore store;
          zd::TransferState state_of_run;
          zd::set_pending_transfer(state_of_run, transfer);
          NoEvents events;
          const auto result =
              zd::import_phone_transfer(state_of_run, events, zd::seal::SealContext{.key_store = store});
          check(result.has_value() && result->imported.size() == kFiles, "the import failed");
        });
  }
  report(state, sides, media_bytes());
}

// An even count, so that each side goes first equally often.
BENCHMARK(BM_ImportPhoneTransfer)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// After the table, one line per goal.
void print_lines(const RecordingReporter& reporter) {
  print_ratio(reporter, "BM_ImportPhoneTransfer",
              "import_phone_transfer of 20 proof files of " + size_text(media_bytes()) +
                  " in all / extract_proof_media and seal_into_archive of each by hand",
              1.25);
  print_peak_growth(reporter, "BM_ImportPhoneTransfer", "growth of the peak resident memory during the import", 64);
}

}  // namespace

int main(int argc, char** argv) { return zd::bench::run_benchmarks(argc, argv, bench_folder(), print_lines); }
