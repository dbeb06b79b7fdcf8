// Byte ranges of one 1 GiB file served over loopback by the player and by nginx (the baseline), with the same
// client and a new connection per request: throughput of 1 MiB and 64 MiB ranges, requests per second of 4 KiB
// ranges. Each iteration sends the same requests to nginx and then to the player; the counters give both times
// and the median of their ratios; no goal. A last run measures what 64 clients that stop reading add to the resident
// memory: the file is served in small pieces and never held whole (goal < 64 MiB); while they hold every slot, six
// 4 KiB ranges asked for in turn are each answered within 1 s.
// BM_ReconnectingClients: 64 clients that connect, send nothing and connect again whenever the player drops them,
// for 10 s, while a 4 KiB range with a valid token is asked for every 100 ms. Goal: every one answered within 1 s.
//
// PLAYBACK_BENCH_DIR sets the folder of the file (default the system's temporary folder); it is removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_main.h"
#include "paired_runs.h"
#include "playback/player.h"
#include "playback/player_listener.h"
#include "playback/raw_client.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint64_t kFileBytes = 1ull << 30;

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

const fs::path& bench_folder() {
  static const fs::path folder = [] {
    const char* chosen = std::getenv("PLAYBACK_BENCH_DIR");
    fs::path path = fs::path(chosen ? chosen : fs::temp_directory_path().c_str()) / "zd-playback-bench";
    fs::create_directories(path);
    return path;
  }();
  return folder;
}

fs::path served_file() { return bench_folder() / "media.bin"; }

void make_file() {
  if (fs::exists(served_file()) && fs::file_size(served_file()) == kFileBytes) return;
  std::ofstream out(served_file(), std::ios::binary | std::ios::trunc);
  std::vector<char> piece(1 << 20);
  std::uint64_t state = 88172645463325252ull;
  for (std::uint64_t written = 0; written < kFileBytes; written += piece.size()) {
    for (char& byte : piece) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      byte = static_cast<char>(state);
    }
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
  check(static_cast<bool>(out), "cannot write the served file");
}

// nginx with a minimal configuration, one process, serving the bench folder on a free loopback port.
class Nginx {
 public:
  Nginx() {
    auto probe = zd::listen_on_loopback(0);
    check(probe.has_value(), "no free port");
    port_ = probe->port;
    probe->socket.reset();
    const fs::path folder = bench_folder();
    std::ofstream(folder / "nginx.conf")
        << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << (folder / "nginx.pid").string()
        << ";\nerror_log " << (folder / "nginx-error.log").string()
        << ";\nevents { worker_connections 1024; }\nhttp {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n"
        << "  server { listen 127.0.0.1:" << port_ << "; root " << folder.string() << "; }\n}\n";
    const std::string config = (folder / "nginx.conf").string(), prefix = folder.string() + "/";
    const char* argv[] = {"/usr/sbin/nginx", "-p", prefix.c_str(), "-c", config.c_str(), nullptr};
    check(::posix_spawn(&pid_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) == 0,
          "cannot start nginx (scripts/deps.sh --bench installs it)");
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (zd::testing::connect_to_loopback(port_).valid()) return;
      std::this_thread::sleep_for(20ms);
    }
    throw std::runtime_error("nginx does not answer");
  }
  ~Nginx() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  std::uint16_t port() const { return port_; }

 private:
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

struct Server {
  std::uint16_t port;
  std::string target;
};

Server player_server() {
  check(zd::start_player(0).has_value(), "the player does not start");
  const auto url = zd::player_url(served_file(), "video");
  check(url.has_value(), "no player URL");
  return {zd::testing::url_port(*url), url->substr(url->find("/p/"))};
}

Nginx& nginx() {
  static Nginx server;
  return server;
}

// One request on a new connection; answers the bytes received, head included.
std::uint64_t fetch(const Server& server, std::uint64_t first, std::uint64_t length) {
  const auto socket = zd::testing::connect_to_loopback(server.port);
  check(socket.valid(), "cannot connect");
  zd::testing::send_raw(socket.get(), "GET " + server.target +
                                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=" + std::to_string(first) +
                                          "-" + std::to_string(first + length - 1) + "\r\nConnection: close\r\n\r\n");
  static thread_local std::vector<char> buffer(1 << 20);
  std::uint64_t received = 0;
  for (ssize_t n; (n = ::recv(socket.get(), buffer.data(), buffer.size(), 0)) > 0;) received += n;
  check(received > length, "a short answer");
  return received;
}

double timed_requests(const Server& server, std::uint64_t length, int requests) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;  // the same offsets for both servers
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < requests; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    fetch(server, (state >> 11) % (kFileBytes - length), length);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Ranges(benchmark::State& state) {
  make_file();
  const std::uint64_t length = static_cast<std::uint64_t>(state.range(0));
  const int requests = static_cast<int>(state.range(1));
  const Server baseline{nginx().port(), "/media.bin"};
  const Server player = player_server();
  timed_requests(baseline, length, 8);  // page cache and connections warm for both
  timed_requests(player, length, 8);
  std::vector<double> baseline_seconds, player_seconds;
  for (auto _ : state) {
    baseline_seconds.push_back(timed_requests(baseline, length, requests));
    player_seconds.push_back(timed_requests(player, length, requests));
  }
  const double nginx_s = zd::bench::median(baseline_seconds), player_s = zd::bench::median(player_seconds);
  state.counters["nginx_MiB_per_s"] = requests * static_cast<double>(length) / (1 << 20) / nginx_s;
  state.counters["player_MiB_per_s"] = requests * static_cast<double>(length) / (1 << 20) / player_s;
  state.counters["nginx_requests_per_s"] = requests / nginx_s;
  state.counters["player_requests_per_s"] = requests / player_s;
  state.counters["baseline_s"] = nginx_s;
  state.counters["library_s"] = player_s;
  state.counters["slowest_baseline_s"] = zd::bench::slowest(baseline_seconds);
  state.counters["slowest_library_s"] = zd::bench::slowest(player_seconds);
  state.counters["ratio"] = zd::bench::median_ratio(player_seconds, baseline_seconds);
}

double resident_mib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

// The 4 KiB range as one client asks for it; the seconds until the player closed the connection, and whether it
// answered.
struct Probe {
  double seconds;
  bool answered;
};

Probe probe(const Server& server) {
  const auto start = std::chrono::steady_clock::now();
  const std::string answer = zd::testing::request_raw(
      server.port, "GET " + server.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=0-4095\r\n\r\n");
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          answer.starts_with("HTTP/1.1 206 ")};
}

// 64 clients that ask for the whole file and stop reading, held until the player has filled their buffers.
void BM_StalledClients(benchmark::State& state) {
  make_file();
  const Server player = player_server();
  timed_requests(player, 4096, 8);
  for (auto _ : state) {
    const double before = resident_mib();
    std::vector<zd::FileDescriptor> stalled;
    for (int i = 0; i < 64; ++i) {
      stalled.push_back(zd::testing::connect_to_loopback(player.port));
      zd::testing::send_raw(stalled.back().get(), "GET " + player.target + " HTTP/1.1\r\n\r\n");
    }
    std::this_thread::sleep_for(1s);
    state.counters["added_MiB"] = resident_mib() - before;
    double answered = 0, slowest = 0;
    for (int i = 0; i < 6; ++i) {
      const Probe asked = probe(player);
      answered += asked.answered && asked.seconds <= 1 ? 1 : 0;
      slowest = std::max(slowest, asked.seconds);
    }
    state.counters["answered_within_1s"] = answered;
    state.counters["slowest_s"] = slowest;
  }
}

// Connects, sends nothing and waits until the player drops the connection, again and again until `stop`.
void reconnect_until(const Server& server, const std::atomic<bool>& stop, std::atomic<int>& connections) {
  while (!stop) {
    // Receives give up after a second, so that the end of the run is seen.
    const auto socket = zd::testing::connect_to_loopback(server.port, 1s);
    if (!socket.valid()) {
      std::this_thread::sleep_for(1ms);
      continue;
    }
    ++connections;
    char byte;
    while (!stop && ::recv(socket.get(), &byte, 1, 0) < 0 && (errno == EAGAIN || errno == EINTR)) {
    }
  }
}

void BM_ReconnectingClients(benchmark::State& state) {
  make_file();
  const Server player = player_server();
  timed_requests(player, 4096, 8);
  int probes = 0, answered_in_time = 0, connections_made = 0;
  double slowest = 0;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::atomic<int> connections{0};
    {
      std::vector<std::jthread> clients;
      for (int i = 0; i < 64; ++i) clients.emplace_back([&] { reconnect_until(player, stop, connections); });
      std::this_thread::sleep_for(1s);  // every slot taken by now
      const auto end = std::chrono::steady_clock::now() + 10s;
      while (std::chrono::steady_clock::now() < end) {
        const Probe result = probe(player);
        ++probes;
        if (result.answered && result.seconds <= 1) ++answered_in_time;
        slowest = std::max(slowest, result.seconds);
        std::this_thread::sleep_for(100ms);
      }
      stop = true;
    }
    connections_made += connections;
  }
  state.counters["probes"] = probes;
  state.counters["answered_within_1s"] = answered_in_time;
  state.counters["slowest_s"] = slowest;
  state.counters["idle_connections"] = connections_made;
}

BENCHMARK(BM_Ranges)
    ->ArgNames({"bytes", "requests"})
    ->Args({1 << 20, 200})
    ->Args({64 << 20, 8})
    ->Args({4096, 2000})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Once: its measure is of one moment, not a rate.
BENCHMARK(BM_StalledClients)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReconnectingClients)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// After the table, one line per goal.
void print_lines(const zd::bench::RecordingReporter& reporter) {
  using zd::bench::print_goal, zd::bench::text, zd::bench::size_text;
  for (const auto& [bytes, requests] : {std::pair{1 << 20, 200}, std::pair{64 << 20, 8}, std::pair{4096, 2000}}) {
    const std::string run = text("BM_Ranges/bytes:%d/requests:%d", bytes, requests);
    const auto* served = reporter.run(run);
    if (served == nullptr) continue;
    zd::bench::print_ratio(reporter, run,
                           text("player / nginx, %d ranges of %s, each on a new connection (at the medians player "
                                "%.0f MiB/s, %.0f requests/s; nginx %.0f MiB/s, %.0f requests/s)",
                                requests, size_text(static_cast<std::uint64_t>(bytes)).c_str(),
                                (*served)["player_MiB_per_s"], (*served)["player_requests_per_s"],
                                (*served)["nginx_MiB_per_s"], (*served)["nginx_requests_per_s"]),
                           0);
  }
  if (const auto* stalled = reporter.run("BM_StalledClients")) {
    const double added = (*stalled)["added_MiB"];
    print_goal(text("resident memory added by 64 clients that stop reading the whole %s file: %.1f MiB",
                    size_text(kFileBytes).c_str(), added),
               "< 64 MiB", added < 64);
    const double answered = (*stalled)["answered_within_1s"];
    print_goal(text("4 KiB ranges asked for while those 64 clients hold every slot: %.0f of 6 answered within 1 s, "
                    "slowest %s",
                    answered, zd::bench::duration_text((*stalled)["slowest_s"]).c_str()),
               "every one within 1 s", answered == 6);
  }
  if (const auto* probed = reporter.run("BM_ReconnectingClients")) {
    const double probes = (*probed)["probes"];
    const double answered = (*probed)["answered_within_1s"];
    print_goal(text("4 KiB ranges asked for beside 64 reconnecting idle clients: %.0f of %.0f answered within 1 s, "
                    "slowest %s",
                    answered, probes, zd::bench::duration_text((*probed)["slowest_s"]).c_str()),
               "every one within 1 s", answered == probes);
  }
}

}  // namespace

int main(int argc, char** argv) { return zd::bench::run_benchmarks(argc, argv, bench_folder(), print_lines); }
