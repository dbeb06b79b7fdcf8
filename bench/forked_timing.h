#pragma once

// Timing one side of a comparison in a process of its own, forked for it: a run
// after another pays for what that one left behind (page cache, written-back
// files, allocator state), and in one process the second side would always pay
// it.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace zd::bench {

void check(bool ok, const char *what);

// Runs this program (`self`, its argv[0]) again with `arguments` and answers what it wrote on standard output;
// nothing when it could not be started.
std::string run_self(const char *self, std::span<const std::string> arguments);

// Reads until `size` bytes or the end of the file; answers how many.
std::size_t read_full(int fd, std::uint8_t *buffer, std::size_t size);

// Fills `path` with `bytes` of a fixed pseudo-random sequence, unless it
// already has that size.
void make_pseudo_random_file(const std::filesystem::path &path,
                             std::uint64_t bytes);

struct Timed {
  double seconds = 0;
  double cpu_seconds = 0; // all threads
  double peak_mib = 0;    // peak resident memory of the process
  double peak_growth_mib =
      0; // that peak less the resident memory when the run began
  double after_seconds = 0; // the untimed step after the run, if any
};

// Runs `run` in a child process and gives its wall time, CPU time and memory;
// then `after`, if given, in the same child outside the timing (work the run
// left to its own threads, which the child's end would cut off), whose wall
// time is kept apart.
Timed timed(const std::function<void()> &run,
            const std::function<void()> &after = {});

// Both sides' runs, one pair per iteration; the iterations alternate which side goes first.
struct Sides {
  std::vector<Timed> baseline;
  std::vector<Timed> library;

  void run(std::int64_t iteration, const std::function<void()> &baseline_run,
           const std::function<void()> &library_run);
};

// As counters: each side's median and slowest wall time and median CPU time,
// the median of the pairs' ratios of both, each side's largest peak memory and
// the library's largest peak growth.
void report(benchmark::State &state, const Sides &sides,
            std::uint64_t bytes_per_side);

} // namespace zd::bench
