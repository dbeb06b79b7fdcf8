#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace zd::bench {

// Two sides of a comparison timed in pairs, the side that goes first alternating from pair to pair, so that what
// one run leaves behind (page cache, allocator state, the disk's writeback) weighs on both sides alike. The ratio
// is the median of the pairs' own ratios: a pair disturbed by the rest of the machine moves it least.
struct PairedRuns {
  std::vector<double> baseline;  // seconds, one per pair
  std::vector<double> library;

  // Times one more pair; `pair` is its number, whose parity picks the side that goes first. Each side answers the
  // seconds it measured.
  void run(std::size_t pair, const std::function<double()>& baseline_run, const std::function<double()>& library_run);

  double median_ratio() const;
};

// As counters, for print_ratio: the median of the pairs' ratios, each side's median and its slowest run.
void report_pairs(benchmark::State& state, const PairedRuns& pairs);

// Runs each side once untimed (what a steady state finds: the memory the run before it freed, the files in the page
// cache), then one pair per iteration of the wall-clock seconds each side takes, reported as report_pairs does.
void time_pairs(benchmark::State& state, const std::function<void()>& baseline, const std::function<void()>& library);

// The median of the ratios library[i] / baseline[i].
double median_ratio(const std::vector<double>& library, const std::vector<double>& baseline);

double median(std::vector<double> values);
double slowest(const std::vector<double>& values);

// The wall-clock seconds `run` takes.
double seconds_of(const std::function<void()>& run);

}  // namespace zd::bench
