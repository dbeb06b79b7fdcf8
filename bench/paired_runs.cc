/*
 * Times two alternatives in pairs and reports medians through benchmark counters. time_pairs runs
 * each side once untimed, then times one pair per benchmark iteration with seconds_of, and hands
 * the collected per-side seconds to report_pairs. run's parity argument decides which side goes
 * first.
 */
#include "paired_runs.h"

#include <algorithm>
#include <chrono>

namespace zd::bench {

void PairedRuns::run(std::size_t pair, const std::function<double()>& baseline_run,
                     const std::function<double()>& library_run) {
  // Even pairs run baseline first, odd pairs library first.
  if (pair % 2 == 0) {
    baseline.push_back(baseline_run());
    library.push_back(library_run());
  } else {
    library.push_back(library_run());
    baseline.push_back(baseline_run());
  }
}

double PairedRuns::median_ratio() const { return bench::median_ratio(library, baseline); }

void report_pairs(benchmark::State& state, const PairedRuns& pairs) {
  state.counters["ratio"] = pairs.median_ratio();
  state.counters["baseline_s"] = median(pairs.baseline);
  state.counters["library_s"] = median(pairs.library);
  state.counters["slowest_baseline_s"] = slowest(pairs.baseline);
  state.counters["slowest_library_s"] = slowest(pairs.library);
}

void time_pairs(benchmark::State& state, const std::function<void()>& baseline, const std::function<void()>& library) {
  baseline();
  library();
  PairedRuns pairs;
  for (auto _ : state) {
    // The count of pairs so far serves as the pair number, giving 0, 1, 2, and so on.
    pairs.run(pairs.baseline.size(), [&] { return seconds_of(baseline); }, [&] { return seconds_of(library); });
  }
  report_pairs(state, pairs);
}

double median_ratio(const std::vector<double>& library, const std::vector<double>& baseline) {
  std::vector<double> ratios;
  // Ratios pair up by index and stop at the shorter vector.
  for (std::size_t i = 0; i < baseline.size() && i < library.size(); ++i) ratios.push_back(library[i] / baseline[i]);
  return median(std::move(ratios));
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::ranges::nth_element(values, middle);
  if (values.size() % 2 == 1) return *middle;
  // For an even count, the larger of the elements before middle is the lower middle value. For
  // example, {4,1,3,2} gives (3+2)/2 = 2.5.
  return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

double slowest(const std::vector<double>& values) { return values.empty() ? 0 : std::ranges::max(values); }

double seconds_of(const std::function<void()>& run) {
  const auto started = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace zd::bench
