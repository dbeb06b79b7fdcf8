// Writing and fully verifying a large proof file that sits in the page cache, each against the same work
// done with bare OpenSSL calls in one thread:
//   write:  read and SHA-256 the source; read it again, SHA-256 and AES-256-GCM it into an output file; fsync.
//   verify: read the proof file, AES-256-GCM-open and SHA-256 every chunk.
// Each run is a process of its own, forked for it, and the iterations alternate which side goes first: a run
// after another pays for what that one left behind (page cache, written-back files, allocator state), and
// in one process the second side always paid it. The counters give both sides' wall time and CPU time (all
// threads: the library reads, hashes and encrypts on several), their ratios, and each side's peak resident
// memory.
//
// PROOF_BENCH_BYTES sets the media size (default 1 GiB), PROOF_BENCH_DIR the folder (default the system's
// temporary folder). The files are removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "proof_format/src/lib/crypto.h"
#include "proof_format/src/lib/proof_file.h"
#include "proof_format/src/lib/writer.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunkBytes = 1024 * 1024;
constexpr std::size_t kRecordHeadBytes = 32;
constexpr std::string_view kUnlockKey = "bench unlock key";

std::uint64_t media_bytes() {
  const char* set = std::getenv("PROOF_BENCH_BYTES");
  return set != nullptr ? std::strtoull(set, nullptr, 10) : std::uint64_t{1} << 30;
}

fs::path bench_folder() {
  const char* set = std::getenv("PROOF_BENCH_DIR");
  return (set != nullptr ? fs::path(set) : fs::temp_directory_path()) / "proof_bench";
}

fs::path source_path() { return bench_folder() / "media.bin"; }
fs::path proof_path() { return bench_folder() / "media.qvrproof"; }
fs::path baseline_path() { return bench_folder() / "baseline.out"; }

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// Fills the source with a fixed pseudo-random sequence and leaves it in the page cache.
void make_source() {
  if (fs::exists(source_path()) && fs::file_size(source_path()) == media_bytes()) return;
  fs::create_directories(bench_folder());
  std::ofstream out(source_path(), std::ios::binary | std::ios::trunc);
  std::vector<std::uint64_t> block(kChunkBytes / 8);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (std::uint64_t written = 0; written < media_bytes(); written += kChunkBytes) {
    for (auto& word : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(std::min<std::uint64_t>(kChunkBytes, media_bytes() - written)));
  }
  check(static_cast<bool>(out), "cannot write the source");
}

proof_format::WriteOptions bench_options() {
  proof_format::WriteOptions options("application/octet-stream", "media.bin", "media.bin");
  options.unlock_key = std::string(kUnlockKey);
  options.salt.emplace();
  options.salt->fill(1);
  return options;
}

std::size_t read_full(int fd, std::uint8_t* buffer, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = ::read(fd, buffer + filled, size - filled);
    check(got >= 0, "read failed");
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

struct OpenSsl {
  EVP_MD_CTX* sha = EVP_MD_CTX_new();
  EVP_CIPHER_CTX* gcm = EVP_CIPHER_CTX_new();
  ~OpenSsl() {
    EVP_MD_CTX_free(sha);
    EVP_CIPHER_CTX_free(gcm);
  }
};

std::array<std::uint8_t, 12> counter_nonce(std::uint64_t index) {
  std::array<std::uint8_t, 12> nonce{};
  for (int i = 0; i < 8; ++i) nonce[11 - i] = static_cast<std::uint8_t>(index >> (8 * i));
  return nonce;
}

void baseline_write(const proof_format::ChunkKey& key) {
  OpenSsl ssl;
  std::vector<std::uint8_t> record(kRecordHeadBytes + kChunkBytes);
  std::uint8_t* plaintext = record.data();  // the first pass only needs a block
  std::array<std::uint8_t, 32> digest{};

  int source = ::open(source_path().c_str(), O_RDONLY | O_CLOEXEC);
  check(source >= 0, "open failed");
  EVP_DigestInit_ex(ssl.sha, EVP_sha256(), nullptr);
  while (const std::size_t got = read_full(source, plaintext, kChunkBytes)) EVP_DigestUpdate(ssl.sha, plaintext, got);
  EVP_DigestFinal_ex(ssl.sha, digest.data(), nullptr);
  ::close(source);
  source = ::open(source_path().c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(baseline_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  check(source >= 0 && out >= 0, "open failed");
  std::vector<std::uint8_t> block(kChunkBytes);
  std::array<std::uint8_t, 63> aad{};
  EVP_DigestInit_ex(ssl.sha, EVP_sha256(), nullptr);
  EVP_EncryptInit_ex(ssl.gcm, EVP_aes_256_gcm(), nullptr, key.data(), nullptr);
  for (std::uint64_t index = 1;; ++index) {
    const std::size_t got = read_full(source, block.data(), kChunkBytes);
    if (got == 0) break;
    EVP_DigestUpdate(ssl.sha, block.data(), got);
    const auto nonce = counter_nonce(index);
    int length = 0;
    EVP_EncryptInit_ex(ssl.gcm, nullptr, nullptr, nullptr, nonce.data());
    EVP_EncryptUpdate(ssl.gcm, nullptr, &length, aad.data(), static_cast<int>(aad.size()));
    EVP_EncryptUpdate(ssl.gcm, record.data() + kRecordHeadBytes, &length, block.data(), static_cast<int>(got));
    EVP_EncryptFinal_ex(ssl.gcm, record.data() + kRecordHeadBytes + length, &length);
    EVP_CIPHER_CTX_ctrl(ssl.gcm, EVP_CTRL_GCM_GET_TAG, 16, record.data() + 16);
    for (int i = 0; i < 4; ++i) record[i] = static_cast<std::uint8_t>(got >> (24 - 8 * i));
    std::copy(nonce.begin(), nonce.end(), record.begin() + 4);
    check(::write(out, record.data(), kRecordHeadBytes + got) == static_cast<ssize_t>(kRecordHeadBytes + got),
          "write failed");
  }
  EVP_DigestFinal_ex(ssl.sha, digest.data(), nullptr);
  check(::fsync(out) == 0, "fsync failed");
  ::close(out);
  ::close(source);
  benchmark::DoNotOptimize(digest);
}

// Opens every record of the proof file written by the library, with the associated data built the
// cheapest way: the work is the same, only the bookkeeping is left out.
void baseline_verify(const proof_format::ChunkKey& key) {
  OpenSsl ssl;
  const int proof = ::open(proof_path().c_str(), O_RDONLY | O_CLOEXEC);
  check(proof >= 0, "open failed");
  std::array<std::uint8_t, 14> header{};
  check(read_full(proof, header.data(), header.size()) == header.size(), "short header");
  const std::size_t meta_len =
      std::size_t{header[10]} << 24 | std::size_t{header[11]} << 16 | std::size_t{header[12]} << 8 | header[13];
  std::vector<std::uint8_t> meta(meta_len);
  check(read_full(proof, meta.data(), meta_len) == meta_len, "short meta");
  std::array<std::uint8_t, 63> aad{};
  std::copy_n("QVRPROOF\0\x02", 10, aad.begin());
  EVP_Digest(meta.data(), meta.size(), aad.data() + 31, nullptr, EVP_sha256(), nullptr);

  std::vector<std::uint8_t> chunk(kChunkBytes);
  std::array<std::uint8_t, kRecordHeadBytes> head{};
  EVP_DigestInit_ex(ssl.sha, EVP_sha256(), nullptr);
  EVP_DecryptInit_ex(ssl.gcm, EVP_aes_256_gcm(), nullptr, key.data(), nullptr);
  const std::uint64_t chunks = (media_bytes() + kChunkBytes - 1) / kChunkBytes + 1;
  for (std::uint64_t index = 0; index < chunks; ++index) {
    check(read_full(proof, head.data(), head.size()) == head.size(), "short head");
    const std::size_t length =
        std::size_t{head[0]} << 24 | std::size_t{head[1]} << 16 | std::size_t{head[2]} << 8 | head[3];
    check(read_full(proof, chunk.data(), length) == length, "short chunk");
    const std::uint64_t offset = index == 0 ? 0 : (index - 1) * kChunkBytes;
    for (int i = 0; i < 4; ++i) {
      aad[10 + i] = static_cast<std::uint8_t>(index >> (24 - 8 * i));
      aad[14 + i] = static_cast<std::uint8_t>(chunks >> (24 - 8 * i));
      aad[27 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    }
    aad[18] = index == 0 ? 0 : 1;
    for (int i = 0; i < 8; ++i) aad[19 + i] = static_cast<std::uint8_t>(offset >> (56 - 8 * i));
    int out_length = 0;
    EVP_DecryptInit_ex(ssl.gcm, nullptr, nullptr, nullptr, head.data() + 4);
    EVP_DecryptUpdate(ssl.gcm, nullptr, &out_length, aad.data(), static_cast<int>(aad.size()));
    EVP_DecryptUpdate(ssl.gcm, chunk.data(), &out_length, chunk.data(), static_cast<int>(length));
    EVP_CIPHER_CTX_ctrl(ssl.gcm, EVP_CTRL_GCM_SET_TAG, 16, head.data() + 16);
    check(EVP_DecryptFinal_ex(ssl.gcm, chunk.data() + out_length, &out_length) == 1, "chunk does not open");
    if (index > 0) EVP_DigestUpdate(ssl.sha, chunk.data(), length);
  }
  std::array<std::uint8_t, 32> digest{};
  EVP_DigestFinal_ex(ssl.sha, digest.data(), nullptr);
  ::close(proof);
  benchmark::DoNotOptimize(digest);
}

// Peak resident memory of the process, in MiB.
double peak_resident_mib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Timed {
  double seconds = 0;
  double cpu_seconds = 0;
  double peak_mib = 0;
};

// Runs `run` in a child process and gives its wall time, the CPU time of all its threads and its peak memory.
Timed timed(const std::function<void()>& run) {
  // No dirty pages of earlier runs are written back under this one.
  ::sync();
  int pipe_ends[2];
  check(::pipe(pipe_ends) == 0, "pipe failed");
  const pid_t child = ::fork();
  check(child >= 0, "fork failed");
  if (child == 0) {
    ::close(pipe_ends[0]);
    Timed result;
    try {
      const double cpu_start = cpu_seconds();
      const auto start = std::chrono::steady_clock::now();
      run();
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
      result = {elapsed.count(), cpu_seconds() - cpu_start, peak_resident_mib()};
    } catch (...) {
      ::_exit(1);
    }
    const bool sent = ::write(pipe_ends[1], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  Timed result;
  const bool received = read_full(pipe_ends[0], reinterpret_cast<std::uint8_t*>(&result), sizeof result) ==
                        sizeof result;
  ::close(pipe_ends[0]);
  int status = 0;
  check(::waitpid(child, &status, 0) == child, "waitpid failed");
  check(received && WIFEXITED(status) && WEXITSTATUS(status) == 0, "a timed run failed");
  return result;
}

// Both sides over all iterations, each iteration in the order it gives.
struct Sides {
  Timed baseline;
  Timed library;

  void run(std::int64_t iteration, const std::function<void()>& baseline_run,
           const std::function<void()>& library_run) {
    const bool baseline_first = iteration % 2 == 0;
    const Timed first = timed(baseline_first ? baseline_run : library_run);
    const Timed second = timed(baseline_first ? library_run : baseline_run);
    add(baseline, baseline_first ? first : second);
    add(library, baseline_first ? second : first);
  }

  static void add(Timed& sum, const Timed& run) {
    sum.seconds += run.seconds;
    sum.cpu_seconds += run.cpu_seconds;
    sum.peak_mib = std::max(sum.peak_mib, run.peak_mib);
  }
};

void report(benchmark::State& state, const Sides& sides) {
  const double runs = static_cast<double>(state.iterations());
  state.counters["baseline_s"] = sides.baseline.seconds / runs;
  state.counters["library_s"] = sides.library.seconds / runs;
  state.counters["ratio"] = sides.library.seconds / sides.baseline.seconds;
  state.counters["baseline_cpu_s"] = sides.baseline.cpu_seconds / runs;
  state.counters["library_cpu_s"] = sides.library.cpu_seconds / runs;
  state.counters["cpu_ratio"] = sides.library.cpu_seconds / sides.baseline.cpu_seconds;
  state.counters["baseline_peak_MiB"] = sides.baseline.peak_mib;
  state.counters["library_peak_MiB"] = sides.library.peak_mib;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * media_bytes()));
}

void BM_WriteProof(benchmark::State& state) {
  make_source();
  const auto key = *proof_format::derive_key(kUnlockKey, std::vector<std::uint8_t>(16, 1), 210000);
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    // Both write a new file, as sealing does; replacing an old one would time its removal as well.
    fs::remove(baseline_path());
    fs::remove(proof_path());
    sides.run(iteration++, [&] { baseline_write(key); }, [] {
      check(proof_format::write_proof(source_path(), proof_path(), bench_options()).has_value(), "write_proof failed");
    });
  }
  report(state, sides);
}

void BM_VerifyProof(benchmark::State& state) {
  make_source();
  if (!fs::exists(proof_path())) {
    check(proof_format::write_proof(source_path(), proof_path(), bench_options()).has_value(), "write_proof failed");
  }
  const auto key = *proof_format::derive_key(kUnlockKey, std::vector<std::uint8_t>(16, 1), 210000);
  Sides sides;
  std::int64_t iteration = 0;
  for (auto _ : state) {
    sides.run(iteration++, [&] { baseline_verify(key); }, [] {
      check(proof_format::check_proof_file(proof_path(), kUnlockKey).has_value(), "the proof file does not verify");
    });
  }
  report(state, sides);
}

// Even counts, so that each side goes first equally often.
BENCHMARK(BM_WriteProof)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerifyProof)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(bench_folder(), ignored);
  return 0;
}
