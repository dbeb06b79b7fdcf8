/*
 * Times one side of a comparison in a forked child and ships the result back to the parent as raw
 * bytes over a pipe. timed syncs, forks, and has the child reset its peak-memory mark, run the
 * work, measure it and write a Timed struct. Sides::run calls timed twice per iteration and swaps
 * which side runs first, and report turns the collected Timed vectors into benchmark counters.
 * read_full, check, run_self and make_pseudo_random_file are shared helpers for the benches.
 */
#include "forked_timing.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "paired_runs.h"

// posix_spawn is handed this process's environment, so a started program sees variables set with
// setenv beforehand, such as XDG_DATA_HOME.
extern char **environ;

namespace zd::bench {
namespace {

// The value of one "Name:  N kB" line of /proc/self/status, in MiB.
double status_mib(std::string_view name) {
  std::ifstream status("/proc/self/status");
  // Answers 0 when no line starts with `name`; stod skips the spaces after the name and stops at "
  // kB", so "VmRSS:  2048 kB" gives 2.0.
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name))
      return std::stod(line.substr(name.size())) / 1024;
  }
  return 0;
}

double cpu_seconds() {
  rusage usage{};
  // RUSAGE_SELF sums user and system time over every thread of the process.
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval &time) {
    return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

void check(bool ok, const char *what) {
  if (!ok)
    throw std::runtime_error(what);
}

std::string run_self(const char *self, std::span<const std::string> arguments) {
  int out[2];
  check(::pipe(out) == 0, "pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe's write end, and the read end is closed in the
  // child.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char *> argv{const_cast<char *>(self)};
  for (const std::string &argument : arguments)
    argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, self, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  if (spawned == 0) {
    char buffer[256];
    // Reads until the child closes its standard output; a child that wrote nothing gives empty
    // text.
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(got));
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  ::close(out[0]);
  return text;
}

std::size_t read_full(int fd, std::uint8_t *buffer, std::size_t size) {
  std::size_t filled = 0;
  // A read may return fewer bytes than asked, so this loops; a short answer means end of file, and
  // a read error throws. A 1 GiB file in 1 MiB blocks gives 1024 full answers, then 0.
  while (filled < size) {
    const ssize_t got = ::read(fd, buffer + filled, size - filled);
    check(got >= 0, "read failed");
    if (got == 0)
      break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

void make_pseudo_random_file(const std::filesystem::path &path,
                             std::uint64_t bytes) {
  // A file of the right size from an earlier run is reused as it stands, since the sequence below
  // is the same every time.
  if (std::filesystem::exists(path) &&
      std::filesystem::file_size(path) == bytes)
    return;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  constexpr std::size_t kBlockBytes = 1024 * 1024;
  std::vector<std::uint64_t> block(kBlockBytes / 8);
  // A xorshift64 sequence from a fixed seed fills each 1 MiB block, 8 bytes per step.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (std::uint64_t written = 0; written < bytes; written += kBlockBytes) {
    for (auto &word : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    // The last block is cut to what remains: for 1.5 MiB, the second write is 0.5 MiB.
    out.write(reinterpret_cast<const char *>(block.data()),
              static_cast<std::streamsize>(
                  std::min<std::uint64_t>(kBlockBytes, bytes - written)));
  }
  check(static_cast<bool>(out), "cannot write the source");
}

Timed timed(const std::function<void()> &run,
            const std::function<void()> &after) {
  // No dirty pages of earlier runs are written back under this one.
  ::sync();
  int pipe_ends[2];
  check(::pipe(pipe_ends) == 0, "pipe failed");
  const pid_t child = ::fork();
  check(child >= 0, "fork failed");
  // The child leaves only through _exit, which skips the static destructors and atexit handlers
  // copied from the parent; any exception becomes exit status 1.
  if (child == 0) {
    ::close(pipe_ends[0]);
    Timed result;
    try {
      // Resets the peak to the memory resident now, so that the peak is this
      // run's.
      std::ofstream("/proc/self/clear_refs") << "5";
      const double resident_start = status_mib("VmRSS:");
      const double cpu_start = cpu_seconds();
      const auto start = std::chrono::steady_clock::now();
      run();
      const std::chrono::duration<double> elapsed =
          std::chrono::steady_clock::now() - start;
      const double peak = status_mib("VmHWM:");
      result = {elapsed.count(), cpu_seconds() - cpu_start, peak,
                peak - resident_start};
      if (after) {
        const auto after_start = std::chrono::steady_clock::now();
        after();
        const std::chrono::duration<double> after_elapsed =
            std::chrono::steady_clock::now() - after_start;
        result.after_seconds = after_elapsed.count();
      }
    } catch (...) {
      ::_exit(1);
    }
    // Timed holds only doubles, and both ends run the same binary, so its bytes can cross the pipe
    // as they are.
    const bool sent = ::write(pipe_ends[1], &result, sizeof result) ==
                      static_cast<ssize_t>(sizeof result);
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  Timed result;
  const bool received =
      read_full(pipe_ends[0], reinterpret_cast<std::uint8_t *>(&result),
                sizeof result) == sizeof result;
  ::close(pipe_ends[0]);
  int status = 0;
  check(::waitpid(child, &status, 0) == child, "waitpid failed");
  check(received && WIFEXITED(status) && WEXITSTATUS(status) == 0,
        "a timed run failed");
  return result;
}

void Sides::run(std::int64_t iteration,
                const std::function<void()> &baseline_run,
                const std::function<void()> &library_run) {
  // Even iterations run the baseline first, so over 6 iterations each side goes first 3 times.
  // Results are stored by side, not by order.
  const bool baseline_first = iteration % 2 == 0;
  const Timed first = timed(baseline_first ? baseline_run : library_run);
  const Timed second = timed(baseline_first ? library_run : baseline_run);
  baseline.push_back(baseline_first ? first : second);
  library.push_back(baseline_first ? second : first);
}

void report(benchmark::State &state, const Sides &sides,
            std::uint64_t bytes_per_side) {
  // Pulls one field out of every run through a pointer to a member of Timed.
  const auto values = [](const std::vector<Timed> &runs, double Timed::*field) {
    std::vector<double> out;
    for (const Timed &run : runs)
      out.push_back(run.*field);
    return out;
  };
  const auto seconds = [&](const std::vector<Timed> &runs) { return values(runs, &Timed::seconds); };
  const auto cpu = [&](const std::vector<Timed> &runs) { return values(runs, &Timed::cpu_seconds); };
  state.counters["baseline_s"] = median(seconds(sides.baseline));
  state.counters["library_s"] = median(seconds(sides.library));
  state.counters["slowest_baseline_s"] = slowest(seconds(sides.baseline));
  state.counters["slowest_library_s"] = slowest(seconds(sides.library));
  state.counters["ratio"] = median_ratio(seconds(sides.library), seconds(sides.baseline));
  state.counters["baseline_cpu_s"] = median(cpu(sides.baseline));
  state.counters["library_cpu_s"] = median(cpu(sides.library));
  state.counters["cpu_ratio"] = median_ratio(cpu(sides.library), cpu(sides.baseline));
  // slowest is reused for the memory figures, so each memory counter is picked the same way as the
  // slowest wall time.
  state.counters["baseline_peak_MiB"] = slowest(values(sides.baseline, &Timed::peak_mib));
  state.counters["library_peak_MiB"] = slowest(values(sides.library, &Timed::peak_mib));
  state.counters["library_peak_growth_MiB"] = slowest(values(sides.library, &Timed::peak_growth_mib));
  // Each iteration runs both sides over the bytes, hence the factor 2: 6 iterations of 1 GiB count
  // 12 GiB.
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * 2 * bytes_per_side));
}

} // namespace zd::bench
