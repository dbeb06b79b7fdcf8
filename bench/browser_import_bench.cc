// Importing a browser backup zip into an Archive that already holds 2,000 assets.
//   import:  2,000 packages with 60 KB thumbnails (a deflated zip of about 120 MB) against a baseline in one
//            thread that inflates and SHA-256s every entry with libzip, then seals each package with AES-256-GCM
//            under a new key and writes package.key and package.qvn with fsync (goal <= 1.5x). library_peak_growth
//            is the import's memory beyond the zip it was handed (goal: the kept entries + 64 MiB, where the one
//            entry kept whole throughout is the backup's index.json).
//   scaling: 10,000 packages against 1,000 ("baseline"), with small thumbnails: ids are looked up in sets, so the
//            ratio stays near 10 (goal <= 12x).
//   hostile: a zip of about 290 KB whose receipt lists one 64 MiB entry 700,000 times imports with that entry
//            inflated and hashed once (goal <= 10 s; hashed per listing it took about 10 hours), and a zip of about 1 MB declaring 17 entries of 64 MiB is refused from its
//            directory (goal <= 50 ms, peak growth under 64 MiB).
//   outside:  a 64 MiB receipt of empty listings, `{}` and `[]` (zips of about 65 KB), is read as a stream and
//            refused at its first listing; a good backup whose receipt also lists 15 entries of 64 MiB is hashed
//            one entry at a time; 15 names sharing one stored 64 MiB entry are refused from the directory, also
//            when a zip64 locator points at them past an honest plain end record; a package whose three records
//            are padded to 16 MiB of {},{},... is left out unread, and the import of nothing says why; a 64 MiB receipt of 7,450,000 keys out of order
//            is refused at its 65th key; a listed path of 60 MB is answered in a text of a few hundred bytes
//            (each goal <= 10 s and peak growth <= 512 MB).
// Each run is a process of its own (forked_timing.h). The zips come from the tests' independent writer.
//
// The files sit in a folder under $TMPDIR (default /var/tmp), removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archive/index_file.h"
#include "bench_main.h"
#include "browser_import/browser_import.h"
#include "forked_timing.h"
#include "generated_catalogue.h"
#include "package/zip_handles.h"
#include "util/read_file.h"

namespace {

namespace fs = std::filesystem;
using namespace zd::bench;

constexpr std::size_t kThumbnailBytes = 45'000;  // 60 KB as base64
constexpr std::size_t kSmallThumbnailBytes = 1'000;

fs::path bench_folder() { return scratch_folder("browser_import_bench"); }

fs::path root_path(std::string_view name) { return bench_folder() / name; }

// The writer's zip of `count` packages, made once per run of the benchmark.
std::vector<std::uint8_t> backup_zip(std::size_t count, std::size_t thumbnail_bytes) {
  const fs::path folder = bench_folder() / ("zips-" + std::to_string(thumbnail_bytes));
  const fs::path zip = folder / ("bench-" + std::to_string(count) + ".zip");
  if (!fs::exists(zip)) {
    const std::string command = "python3 '" ZD_BROWSER_ZIPS "/make_browser_zips.py' '" + folder.string() +
                                "' bench " + std::to_string(count) + " " + std::to_string(thumbnail_bytes);
    check(std::system(command.c_str()) == 0, "the zip writer failed");
  }
  auto bytes = zd::read_file_bytes(zip, std::uint64_t{4} << 30, zd::FinalLink::kFollow);
  check(bytes.has_value(), "cannot read the zip");
  return std::move(*bytes);
}

// A fresh Archive root holding the 2,000-asset catalogue, none of whose ids the zips use.
void fresh_root(const fs::path& root) {
  static const zd::archive::ArchiveIndex catalogue = generated_catalogue(2000, kThumbnailBytes);
  fs::remove_all(root);
  fs::create_directories(root);
  zd::archive::ArchiveIndex copy = catalogue;
  check(zd::archive::save_index(root, copy).has_value(), "cannot write the catalogue");
}

void write_synced(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  check(fd >= 0, "open failed");
  check(::write(fd, data, size) == static_cast<ssize_t>(size), "write failed");
  check(::fsync(fd) == 0, "fsync failed");
  ::close(fd);
}

void baseline_import(const std::vector<std::uint8_t>& zip, const fs::path& root) {
  auto archive = zd::open_zip_in_memory(zip);
  check(archive.has_value(), "not a zip");
  std::map<std::string, std::vector<std::uint8_t>> packages;
  EVP_MD_CTX* sha = EVP_MD_CTX_new();
  const zip_int64_t entries = zip_get_num_entries(archive->get(), 0);
  for (zip_int64_t index = 0; index < entries; ++index) {
    zip_stat_t stat;
    check(zip_stat_index(archive->get(), index, 0, &stat) == 0, "stat failed");
    zd::ZipFile file(zip_fopen_index(archive->get(), index, 0));
    check(file != nullptr, "open entry failed");
    std::vector<std::uint8_t> bytes(stat.size);
    check(zip_fread(file.get(), bytes.data(), stat.size) == static_cast<zip_int64_t>(stat.size), "short entry");
    unsigned char digest[EVP_MAX_MD_SIZE];
    EVP_Digest(bytes.data(), bytes.size(), digest, nullptr, EVP_sha256(), nullptr);
    const std::string name = stat.name;
    if (name.ends_with("/package.qvn")) packages.emplace(name.substr(7, name.size() - 7 - 12), std::move(bytes));
  }
  EVP_MD_CTX_free(sha);

  EVP_CIPHER_CTX* gcm = EVP_CIPHER_CTX_new();
  std::vector<std::uint8_t> sealed;
  for (const auto& [id, package] : packages) {
    const fs::path folder = root / "assets" / id;
    fs::create_directories(folder / "media");
    std::uint8_t key[32];
    std::uint8_t nonce[12];
    check(RAND_bytes(key, sizeof key) == 1 && RAND_bytes(nonce, sizeof nonce) == 1, "no random bytes");
    sealed.resize(sizeof nonce + package.size() + 16);
    std::copy(nonce, nonce + sizeof nonce, sealed.begin());
    int length = 0;
    EVP_EncryptInit_ex(gcm, EVP_aes_256_gcm(), nullptr, key, nonce);
    EVP_EncryptUpdate(gcm, sealed.data() + sizeof nonce, &length, package.data(), static_cast<int>(package.size()));
    EVP_EncryptFinal_ex(gcm, sealed.data() + sizeof nonce + length, &length);
    EVP_CIPHER_CTX_ctrl(gcm, EVP_CTRL_GCM_GET_TAG, 16, sealed.data() + sizeof nonce + package.size());
    write_synced(folder / "package.key", key, sizeof key);
    write_synced(folder / "package.qvn", sealed.data(), sealed.size());
  }
  EVP_CIPHER_CTX_free(gcm);
}

void library_import(const std::vector<std::uint8_t>& zip, const fs::path& root, std::size_t expected) {
  const auto imported = zd::import_browser_zip(root, zip);
  check(imported.has_value() && *imported == expected, "the import failed");
}

// The inflated size of the zip's entry `name`.
double entry_mib(const std::vector<std::uint8_t>& zip, const char* name) {
  const auto archive = zd::open_zip_in_memory(zip);
  check(archive.has_value(), "not a zip");
  zip_stat_t stat;
  check(zip_stat(archive->get(), name, 0, &stat) == 0, "no such entry");
  return static_cast<double>(stat.size) / (1 << 20);
}

void BM_Import2000(benchmark::State& state) {
  const auto zip = backup_zip(2000, kThumbnailBytes);
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    fresh_root(root_path("baseline"));
    fresh_root(root_path("library"));
    sides.run(
        iteration++, [&] { baseline_import(zip, root_path("baseline")); },
        [&] { library_import(zip, root_path("library"), 2000); });
  }
  report(state, sides, zip.size());
  // The one entry the import holds whole throughout: the backup's catalogue.
  state.counters["kept_index_MiB"] = entry_mib(zip, "index.json");
}

void BM_ImportScaling(benchmark::State& state) {
  const auto small = backup_zip(1000, kSmallThumbnailBytes);
  const auto large = backup_zip(10000, kSmallThumbnailBytes);
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    fresh_root(root_path("baseline"));
    fresh_root(root_path("library"));
    sides.run(
        iteration++, [&] { library_import(small, root_path("baseline"), 1000); },
        [&] { library_import(large, root_path("library"), 10000); });
  }
  report(state, sides, large.size());
}

std::vector<std::uint8_t> hostile_zip(std::string_view name) {
  const fs::path folder = bench_folder() / "zips-hostile";
  if (!fs::exists(folder / name)) {
    const std::string command = "python3 '" ZD_BROWSER_ZIPS "/make_browser_zips.py' '" + folder.string() + "' hostile";
    check(std::system(command.c_str()) == 0, "the zip writer failed");
  }
  auto bytes = zd::read_file_bytes(folder / name, std::uint64_t{4} << 30, zd::FinalLink::kFollow);
  check(bytes.has_value(), "cannot read the zip");
  return std::move(*bytes);
}

void BM_HostileZips(benchmark::State& state) {
  const auto listed = hostile_zip("listed-700000-times.zip");
  const auto declared = hostile_zip("declares-past-1gib.zip");
  Timed listed_run;
  Timed declared_run;
  for (auto _ : state) {
    fresh_root(root_path("library"));
    listed_run = timed([&] { library_import(listed, root_path("library"), 1); });
    declared_run = timed([&] {
      const auto refused = zd::import_browser_zip(root_path("library"), declared);
      check(!refused && refused.error() == "This backup is too large to import.", "the large zip was not refused");
    });
  }
  state.counters["listed_700000_s"] = listed_run.seconds;
  state.counters["listed_700000_peak_growth_MiB"] = listed_run.peak_growth_mib;
  state.counters["declared_1_1GB_ms"] = declared_run.seconds * 1000;
  state.counters["declared_1_1GB_peak_growth_MiB"] = declared_run.peak_growth_mib;
}

void BM_OutsideZips(benchmark::State& state) {
  constexpr int kRefused = -1;
  const struct {
    const char* zip;
    const char* counter;
    int imported;
    const char* refusal = nullptr;  // the text a refusal must give, when it matters which
  } cases[] = {
      {"receipt-of-empty-objects.zip", "receipt_64MiB_of_objects", kRefused},
      {"receipt-of-empty-lists.zip", "receipt_64MiB_of_lists", kRefused},
      {"listed-15-entries-of-64mib.zip", "listed_15x64MiB", 1},
      {"one-stream-15-names.zip", "one_stream_15_names", kRefused},
      {"zip64-locator-to-15-names.zip", "zip64_locator_15_names", kRefused},
      {"package-of-16mib-records.zip", "package_16MiB_records", 0},
      {"receipt-of-7450000-keys.zip", "receipt_7450000_keys", kRefused, "This backup's receipt is damaged."},
      {"listed-path-of-60mb.zip", "listed_path_60MB", kRefused},
  };
  for (auto _ : state) {
    for (const auto& c : cases) {
      const auto zip = hostile_zip(c.zip);
      fresh_root(root_path("library"));
      const Timed run = timed([&] {
        const auto imported = zd::import_browser_zip(root_path("library"), zip);
        check(c.imported == kRefused ? !imported.has_value() && imported.error().size() < 512 &&
                                           (c.refusal == nullptr || imported.error() == c.refusal)
                                     : imported.has_value() && *imported == static_cast<std::size_t>(c.imported),
              c.zip);
      });
      state.counters[std::string(c.counter) + "_s"] = run.seconds;
      state.counters[std::string(c.counter) + "_cpu_s"] = run.cpu_seconds;
      state.counters[std::string(c.counter) + "_peak_growth_MiB"] = run.peak_growth_mib;
    }
  }
}

// Even counts, so that each side goes first equally often.
BENCHMARK(BM_Import2000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportScaling)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HostileZips)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OutsideZips)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr double kMiBPerMB = 1e6 / (1 << 20);

// One line per zip of BM_HostileZips or BM_OutsideZips, whose counters are named `name`: its time against
// `goal_seconds` and, where `peak_goal` names one, its peak growth against `peak_goal_mib`.
void print_zip_run(const RecordingReporter& reporter, const char* run, const std::string& name,
                   const std::string& what, double goal_seconds, double peak_goal_mib = 0,
                   const std::string& peak_goal = "") {
  const auto* recorded = reporter.run(run);
  if (recorded == nullptr) return;
  const double seconds =
      recorded->counters.contains(name + "_s") ? (*recorded)[name + "_s"] : (*recorded)[name + "_ms"] / 1000;
  const double peak_mib = (*recorded)[name + "_peak_growth_MiB"];
  std::string goal = goal_seconds < 1 ? text("<= %g ms", goal_seconds * 1000) : text("<= %g s", goal_seconds);
  if (!peak_goal.empty()) goal += ", peak growth " + peak_goal;
  print_goal(text("%s: %s, peak growth %.1f MiB", what.c_str(), duration_text(seconds).c_str(), peak_mib), goal,
             seconds <= goal_seconds && (peak_goal.empty() || peak_mib <= peak_goal_mib));
}

// After the table, one line per goal.
void print_lines(const RecordingReporter& reporter) {
  print_ratio(reporter, "BM_Import2000",
              "import_browser_zip of 2,000 packages with 60 KB thumbnails / libzip, SHA-256 and AES-256-GCM by hand",
              1.5);
  if (const auto* imported = reporter.run("BM_Import2000")) {
    const double growth = (*imported)["library_peak_growth_MiB"];
    const double goal = (*imported)["kept_index_MiB"] + 64;
    print_goal(text("growth of the peak resident memory during that import, the largest of %lld runs: %.1f MiB",
                    static_cast<long long>(imported->iterations), growth),
               text("< its index.json inflated, %.1f MiB, + 64 MiB", (*imported)["kept_index_MiB"]), growth < goal);
  }
  print_ratio(reporter, "BM_ImportScaling", "import_browser_zip of 10,000 packages / of 1,000", 12);
  print_zip_run(reporter, "BM_HostileZips", "listed_700000", "a zip listing one 64 MiB entry 700,000 times, imported",
                10);
  print_zip_run(reporter, "BM_HostileZips", "declared_1_1GB", "a zip declaring 17 entries of 64 MiB, refused", 0.05,
                64, "< 64 MiB");
  const struct {
    const char* name;
    const char* what;
  } outside[] = {
      {"receipt_64MiB_of_objects", "a 64 MiB receipt of {}, refused"},
      {"receipt_64MiB_of_lists", "a 64 MiB receipt of [], refused"},
      {"listed_15x64MiB", "a good backup whose receipt also lists 15 entries of 64 MiB, imported"},
      {"one_stream_15_names", "15 names sharing one stored 64 MiB entry, refused"},
      {"zip64_locator_15_names", "the same names behind a zip64 locator and an honest end record, refused"},
      {"package_16MiB_records", "a package of three records padded to 16 MiB each, left out unread, saying why"},
      {"receipt_7450000_keys", "a 64 MiB receipt of 7,450,000 keys out of order, refused"},
      {"listed_path_60MB", "a receipt listing a path of 60 MB, refused in a short text"},
  };
  for (const auto& zip : outside) {
    print_zip_run(reporter, "BM_OutsideZips", zip.name, zip.what, 10, 512 * kMiBPerMB, "<= 512 MB");
  }
}

}  // namespace

int main(int argc, char** argv) { return zd::bench::run_benchmarks(argc, argv, bench_folder(), print_lines); }
