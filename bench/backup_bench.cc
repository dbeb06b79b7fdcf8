// Backups of 20 packages whose originals total 1 GiB, each against the same
// work done by the system's tools or by plain reads in the same run:
//   write_backup    against cp -r of the package folders, sync, and sha256sum
//   of the copy (goal <= 1.5x); check_backup    against reading and SHA-256-ing
//   every listed file in 1 MiB pieces (goal <= 1.2x); restore_backup  against
//   that read plus cp -r of the backup and sync (goal <= 1.3x); a receipt of 64
//   MiB listing tiny entries is checked with a peak growth under 512 MiB; the
//   same receipt naming a 64 MiB file against it (goal <= 1.5x). Receipts listing
//   a file some 2,000 folders deep, 200 times (about 800 KB) and until they
//   reach 64 MiB, are checked within 10 s and 512 MB each; so are a receipt
//   listing one 64 MiB file 700,000 times, the 500,000 spellings above, and a
//   64 MiB receipt of 7,450,000 keys out of order, refused at its 65th.
// Each run is a process of its own (forked_timing.h); *_peak_growth_MiB shows
// that memory does not follow the originals' size: the growth of the library's
// peak stays under 64 MiB in the writes, checks and restores of the packages.
//
// BACKUP_BENCH_BYTES sets the originals' total (default 1 GiB); the files sit
// in a folder under $TMPDIR (default /var/tmp), removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "bench_main.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "archive/record_writer.h"
#include "backup/backup_check.h"
#include "backup/backup_format.h"
#include "backup/backup_receipt.h"
#include "backup/backup_writer.h"
#include "backup/restore.h"
#include "forked_timing.h"
#include "keys/scripted_key_store.h"
#include "keys/secure_random.h"
#include "original/original_lock.h"
#include "original/originals.h"
#include "package/package_envelope.h"
#include "package/package_key.h"
#include "package/package_zip.h"
#include "util/atomic_file.h"
#include "util/file_digest.h"

namespace {

namespace fs = std::filesystem;
using namespace zd::bench;

constexpr int kPackages = 20;

std::uint64_t total_bytes() { return bytes_from_env("BACKUP_BENCH_BYTES"); }

fs::path bench_folder() { return scratch_folder("backup_bench"); }

void shell(const std::string &command) {
  check(std::system(command.c_str()) == 0, command.c_str());
}

std::string quoted(const fs::path &path) { return "'" + path.native() + "'"; }

// An Archive root of 20 sealed packages, and one backup of it.
struct BenchArchive {
  zd::testing::ScriptedKeyStore store;
  fs::path root = bench_folder() / "archive";
  fs::path backup = bench_folder() / "backup";

  BenchArchive() {
    fs::remove_all(bench_folder());
    // A backup records its work in the program's data folder: one of the bench's own.
    ::setenv("XDG_DATA_HOME", (bench_folder() / "data").c_str(), 1);
    zd::archive::ArchiveIndex index;
    index.version = 2;
    {
      const std::lock_guard lock(zd::archive::INDEX_LOCK);
      index = zd::archive::load_index(root).value();
    }
    for (int i = 0; i < kPackages; ++i) {
      const std::string id = "bench-" + std::to_string(i);
      const fs::path source = bench_folder() / "source.bin";
      make_pseudo_random_file(source, total_bytes() / kPackages +
                                          static_cast<std::uint64_t>(i));
      const auto digest = zd::sha256_file(source).value();
      zd::archive::Asset asset;
      asset.id = id;
      asset.collection_id = index.collections[0].id;
      asset.archive_id = index.archives[0].id;
      asset.filename = "clip.mov";
      asset.byte_size = digest.byte_count;
      asset.media_kind = "video";
      asset.mime_type = "video/quicktime";
      asset.sha256 = digest.sha256_hex;
      asset.sealed_at = "2026-01-01T00:00:00.000Z";
      asset.seal_status = "sealed-local";
      const fs::path package =
          zd::archive::default_package_dir(root, id).value();
      fs::create_directories(package);
      zd::PackageRecords records;
      records.manifest = {{"sha256", asset.sha256}};
      records.certificate = {{"sealStatus", "sealed-local"}};
      records.receipt = {{"sealStatus", "sealed-local"}};
      const auto key = *zd::secure_random_bytes(32);
      check(zd::write_package_key(package, key).has_value(), "package key");
      check(
          zd::write_atomic(
              package / "package.qvn",
              zd::seal_envelope(key, zd::zip_package(records).value()).value())
              .has_value(),
          "envelope");
      const std::lock_guard lock(zd::original::ORIGINAL_LOCK);
      check(zd::original::seal_original(store, package,
                                        {.asset_id = id,
                                         .source = source,
                                         .mime_type = asset.mime_type,
                                         .filename = asset.filename,
                                         .expected_sha256 = asset.sha256})
                .has_value(),
            "seal_original");
      zd::archive::insert_asset_front(index.assets, asset);
      fs::remove(source);
    }
    {
      const std::lock_guard lock(zd::archive::INDEX_LOCK);
      check(zd::archive::save_index(root, index).has_value(), "save_index");
    }
    check(zd::backup::write_backup(store, root, backup, {}).has_value(),
          "first backup");
  }

  // What the check reads: every listed file, in 1 MiB pieces.
  void hash_listed() const {
    const auto verified = zd::backup::check_backup(backup).value();
    for (const auto &[path, entry] : verified) {
      check(zd::sha256_file(backup / entry.found_at).value().sha256_hex ==
                entry.sha256,
            "digest");
    }
  }
};

BenchArchive &bench_archive() {
  static BenchArchive archive;
  return archive;
}

void BM_WriteBackup(benchmark::State &state) {
  BenchArchive &archive = bench_archive();
  const fs::path copy = bench_folder() / "copy";
  const fs::path written = bench_folder() / "written";
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    fs::remove_all(copy);
    fs::remove_all(written);
    sides.run(
        iteration++,
        [&] {
          shell("cp -r " + quoted(archive.root / "assets") + " " +
                quoted(copy) + " && sync && find " + quoted(copy) +
                " -type f -exec sha256sum {} + > /dev/null");
        },
        [&] {
          check(
              zd::backup::write_backup(archive.store, archive.root, written, {})
                  .has_value(),
              "backup");
        });
  }
  fs::remove_all(copy);
  fs::remove_all(written);
  report(state, sides, total_bytes());
}

void BM_CheckBackup(benchmark::State &state) {
  BenchArchive &archive = bench_archive();
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    sides.run(
        iteration++, [&] { archive.hash_listed(); },
        [&] {
          check(zd::backup::check_backup(archive.backup).has_value(), "check");
        });
  }
  report(state, sides, total_bytes());
}

void BM_RestoreBackup(benchmark::State &state) {
  BenchArchive &archive = bench_archive();
  const fs::path copy = bench_folder() / "copy";
  const fs::path restored = bench_folder() / "restored";
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    fs::remove_all(copy);
    fs::remove_all(restored);
    sides.run(
        iteration++,
        [&] {
          archive.hash_listed();
          shell("cp -r " + quoted(archive.backup) + " " + quoted(copy) +
                " && sync");
        },
        [&] {
          check(zd::backup::restore_backup(archive.store, restored,
                                           archive.backup, std::nullopt) ==
                    std::size_t{kPackages},
                "restore");
        });
  }
  fs::remove_all(copy);
  fs::remove_all(restored);
  report(state, sides, total_bytes());
}

// 64 MiB of receipt entries, each a different spelling of the path of one file
// of `file_bytes` (about 500,000 spellings).
fs::path spelled_entries_backup(std::string_view name, std::uint64_t file_bytes) {
  const fs::path folder = bench_folder() / name;
  fs::create_directories(folder / "d");
  std::ofstream(folder / "index.json") << "{}";
  make_pseudo_random_file(folder / "d" / "t", file_bytes);
  zd::backup::BackupReceipt receipt;
  receipt.created_at = "2026-01-01T00:00:00.000Z";
  const std::string index_digest = zd::sha256_hex(std::string_view("{}"));
  const std::string listed_digest = zd::sha256_file(folder / "d" / "t").value().sha256_hex;
  receipt.files.push_back({"index.json", index_digest});
  std::size_t bytes = 0;
  for (std::uint32_t n = 1; bytes < (std::size_t{64} << 20) - 4096; ++n) {
    std::string path = "d";
    for (std::uint32_t bits = n; bits != 0; bits >>= 1)
      path += (bits & 1) ? "/." : "/";
    path += "/t";
    bytes += path.size() + 120;
    receipt.files.push_back({std::move(path), listed_digest});
  }
  std::ofstream(folder / "receipt.json")
      << zd::backup::serialize_receipt(receipt);
  return folder;
}

void BM_CheckLargeReceipt(benchmark::State &state) {
  const fs::path folder = spelled_entries_backup("tiny", 1);
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    sides.run(
        iteration++,
        [&] {
          check(zd::sha256_file(folder / "receipt.json").has_value(), "read");
        },
        [&] { check(zd::backup::check_backup(folder).has_value(), "check"); });
  }
  report(state, sides, fs::file_size(folder / "receipt.json"));
}

// The same receipt naming a 64 MiB file: each spelling hashed apart would take
// hours; the file is hashed once, so the check costs about the tiny file's
// (goal <= 1.5x).
void BM_CheckSpelledLargeFile(benchmark::State &state) {
  const fs::path tiny = spelled_entries_backup("tiny", 1);
  const fs::path large = spelled_entries_backup("large", std::uint64_t{64} << 20);
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    sides.run(
        iteration++,
        [&] { check(zd::backup::check_backup(tiny).has_value(), "check"); },
        [&] { check(zd::backup::check_backup(large).has_value(), "check"); });
  }
  report(state, sides, fs::file_size(large / "receipt.json"));
}

// A backup whose receipt lists one file, as deep as its full path allows,
// `listings` times (and index.json first).
fs::path deep_path_backup(std::string_view name, std::size_t listings) {
  const fs::path folder = bench_folder() / name;
  fs::create_directories(folder);
  std::ofstream(folder / "index.json") << "{}";
  const std::size_t depth = (4000 - folder.native().size()) / 2;
  std::string listed;
  int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (std::size_t i = 0; i < depth; ++i) {
    ::mkdirat(at, "d", 0700);
    const int next = ::openat(at, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    check(next >= 0, "cannot make the deep folders");
    ::close(at);
    at = next;
    listed += "d/";
  }
  const int file = ::openat(at, "t", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  check(file >= 0 && ::write(file, "t", 1) == 1, "cannot write the deep file");
  ::close(file);
  ::close(at);
  listed += "t";
  zd::backup::BackupReceipt receipt;
  receipt.created_at = "2026-01-01T00:00:00.000Z";
  receipt.files.push_back({"index.json", zd::sha256_hex(std::string_view("{}"))});
  const std::string digest = zd::sha256_hex(std::string_view("t"));
  for (std::size_t i = 0; i < listings; ++i) receipt.files.push_back({listed, digest});
  std::ofstream(folder / "receipt.json") << zd::backup::serialize_receipt(receipt);
  return folder;
}

// Each check ends in a refusal, or passes, as the code of the day decides;
// only its cost is judged.
void BM_CheckDeepPaths(benchmark::State &state) {
  const fs::path few = deep_path_backup("deep-200", 200);
  const fs::path many = deep_path_backup("deep-64MiB", (std::size_t{64} << 20) / 4200);
  Timed few_run;
  Timed many_run;
  for (auto _ : state) {
    few_run = timed([&] { (void)zd::backup::check_backup(few); });
    many_run = timed([&] { (void)zd::backup::check_backup(many); });
  }
  state.counters["deep_200_s"] = few_run.seconds;
  state.counters["deep_200_cpu_s"] = few_run.cpu_seconds;
  state.counters["deep_64MiB_cpu_s"] = many_run.cpu_seconds;
  state.counters["deep_200_peak_growth_MiB"] = few_run.peak_growth_mib;
  state.counters["deep_64MiB_s"] = many_run.seconds;
  state.counters["deep_64MiB_peak_growth_MiB"] = many_run.peak_growth_mib;
}

// Receipts from elsewhere that once took 10 to 23 s or 527 MB: each is timed
// once in a process of its own, and only its cost is judged.
void BM_CheckOutsideReceipts(benchmark::State &state) {
  const std::string kind = R"({"kind":"zizarodudava-archive-backup","files":[)";
  const fs::path listed = bench_folder() / "listed-700000";
  fs::create_directories(listed);
  std::ofstream(listed / "index.json") << "{}";
  make_pseudo_random_file(listed / "t", std::uint64_t{64} << 20);
  {
    const std::string element = R"({"path":"t","sha256":")" + zd::sha256_file(listed / "t").value().sha256_hex + "\"}";
    std::ofstream receipt(listed / "receipt.json");
    receipt << kind << R"({"path":"index.json","sha256":")" << zd::sha256_hex(std::string_view("{}")) << "\"}";
    for (int i = 0; i < 700'000; ++i) receipt << ',' << element;
    receipt << "]}";
  }
  const fs::path keys = bench_folder() / "keys-7450000";
  fs::create_directories(keys);
  std::ofstream(keys / "index.json") << "{}";
  {
    // Keys of four characters, nine bytes each with their value: just under 64 MiB.
    constexpr std::string_view kDigits = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    std::ofstream receipt(keys / "receipt.json");
    receipt << kind << "]";
    for (int key = 7'450'000; key-- > 0;) {
      receipt << ",\"";
      for (const int shift : {18, 12, 6, 0}) receipt << kDigits[(key >> shift) & 63];
      receipt << "\":0";
    }
    receipt << "}";
  }
  const fs::path spelled = spelled_entries_backup("large", std::uint64_t{64} << 20);
  Timed listed_run, keys_run, spelled_run;
  for (auto _ : state) {
    listed_run = timed([&] { check(zd::backup::check_backup(listed).has_value(), "check"); });
    keys_run = timed([&] {
      const auto refused = zd::backup::check_backup(keys);
      check(!refused && refused.error() == zd::backup::kDamagedReceiptText, "refusal");
    });
    spelled_run = timed([&] { check(zd::backup::check_backup(spelled).has_value(), "check"); });
  }
  for (const auto &[name, run] : {std::pair{"listed_700000", &listed_run}, std::pair{"keys_7450000", &keys_run},
                                  std::pair{"spelled_500000", &spelled_run}}) {
    state.counters[std::string(name) + "_s"] = run->seconds;
    state.counters[std::string(name) + "_peak_growth_MiB"] = run->peak_growth_mib;
  }
}

BENCHMARK(BM_WriteBackup)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CheckBackup)
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RestoreBackup)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CheckLargeReceipt)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CheckSpelledLargeFile)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CheckDeepPaths)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CheckOutsideReceipts)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The check of a receipt listing one deep file, from BM_CheckDeepPaths' counters named `name`.
void print_outside_check(const RecordingReporter &reporter, const char *run, const char *name, const char *what) {
  const auto *checked = reporter.run(run);
  if (checked == nullptr) return;
  const double seconds = (*checked)[std::string(name) + "_s"];
  const double peak_mb = (*checked)[std::string(name) + "_peak_growth_MiB"] * 1.048576;
  print_goal(text("check_backup of %s: %s, peak growth %.1f MB", what, duration_text(seconds).c_str(), peak_mb),
             "<= 10 s and 512 MB", seconds <= 10 && peak_mb <= 512);
}

void print_deep_check(const RecordingReporter &reporter, const char *name, const char *listed) {
  print_outside_check(reporter, "BM_CheckDeepPaths", name,
                      text("a receipt listing a file some 2,000 folders deep %s", listed).c_str());
}

// After the table, one line per goal.
void print_lines(const RecordingReporter &reporter) {
  const std::string packages = std::to_string(kPackages) + " packages of " + size_text(total_bytes()) + " in all";
  print_ratio(reporter, "BM_WriteBackup", "write_backup of " + packages + " / cp -r, sync and sha256sum of the copy",
              1.5);
  print_peak_growth(reporter, "BM_WriteBackup", "growth of the peak resident memory writing it", 64);
  print_ratio(reporter, "BM_CheckBackup", "check_backup of it / reading and SHA-256-ing every listed file", 1.2);
  print_peak_growth(reporter, "BM_CheckBackup", "growth of the peak resident memory checking it", 64);
  print_ratio(reporter, "BM_RestoreBackup", "restore_backup of it / that read plus cp -r of the backup and sync", 1.3);
  print_peak_growth(reporter, "BM_RestoreBackup", "growth of the peak resident memory restoring it", 64);
  print_ratio(reporter, "BM_CheckLargeReceipt", "check_backup of a 64 MiB receipt of tiny entries / SHA-256 of it", 0);
  print_peak_growth(reporter, "BM_CheckLargeReceipt", "growth of the peak resident memory checking it", 512);
  print_ratio(reporter, "BM_CheckSpelledLargeFile",
              "check_backup of that receipt naming a 64 MiB file / naming a 1-byte file", 1.5);
  print_deep_check(reporter, "deep_200", "200 times");
  print_deep_check(reporter, "deep_64MiB", "until the receipt reaches 64 MiB");
  print_outside_check(reporter, "BM_CheckOutsideReceipts", "listed_700000",
                      "a receipt listing one 64 MiB file 700,000 times");
  print_outside_check(reporter, "BM_CheckOutsideReceipts", "spelled_500000",
                      "a 64 MiB receipt of 500,000 spellings of one 64 MiB file");
  print_outside_check(reporter, "BM_CheckOutsideReceipts", "keys_7450000",
                      "a 64 MiB receipt of 7,450,000 keys out of order, refused");
}

} // namespace

int main(int argc, char** argv) { return zd::bench::run_benchmarks(argc, argv, bench_folder(), print_lines); }
