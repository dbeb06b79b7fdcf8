#pragma once

// The lines a benchmark prints after its table, one per goal: what was measured, its figures, "(goal ...)" and
// ": met" or ": not met"; a figure without a goal ends "; no goal", and one that cannot miss by construction (a side
// timed against its own work) "; a regression guard, no verdict". A goal's run that failed prints its line as
// "<what>: the run failed: <reason>: not met". A benchmark whose lines said "not met", or one of whose runs failed,
// exits with status 1.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zd::bench {

// The console table, keeping each finished run's counters and times for the lines printed after it.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  struct Recorded {
    benchmark::UserCounters counters;
    std::int64_t iterations = 0;
    double real_time = 0;  // per iteration, in the run's time unit
    double cpu_time = 0;

    double operator[](const std::string& counter) const { return counters.at(counter).value; }
  };

  void ReportRuns(const std::vector<Run>& reported) override;

  // The run named "BM_Name" or "BM_Name/arguments"; nothing when it did not run or failed.
  const Recorded* run(const std::string& name) const;

  // The reason the run of that name failed; nothing when it did not run or did not fail.
  const std::string* failure(const std::string& name) const;
  const std::map<std::string, std::string>& failures() const { return failures_; }

 private:
  std::map<std::string, Recorded> runs_;
  std::map<std::string, std::string> failures_;
};

const char* verdict(bool met);

// printf into a string.
[[gnu::format(printf, 1, 2)]] std::string text(const char* format, ...);

// "4 KiB", "64 MiB" or "1 GiB".
std::string size_text(std::uint64_t bytes);

// "12.5 us" under a millisecond, "850.2 ms" under a second, else "1.234 s".
std::string duration_text(double seconds);

// "<measured> (goal <goal>): met" or ": not met".
void print_goal(std::string_view measured, std::string_view goal, bool met);

// "<measured>; no goal".
void print_no_goal(std::string_view measured);

// "<measured>; a regression guard, no verdict".
void print_regression_guard(std::string_view measured);

// "<what>: the run failed: <reason>: not met", when the run failed; true when it did.
bool print_failed_run(const RecordingReporter& reporter, const std::string& run, std::string_view what);

// print_failed_run for each failed run whose line was not printed.
void print_untold_failures(const RecordingReporter& reporter);

// Whether a line printed so far said "not met".
bool any_goal_not_met();

// The ratio of a comparison timed in pairs, from the counters report() and report_pairs() give: "<what>: 1.07x, the
// median of 4 pairs' ratios (medians 2.10 s / 1.96 s, slowest 2.31 s / 2.02 s) (goal <= 1.15x): met". A goal of 0
// prints "; no goal", a negative one "; a regression guard, no verdict". Nothing when the run did not run.
inline constexpr double kRegressionGuard = -1;
void print_ratio(const RecordingReporter& reporter, const std::string& run, std::string_view what, double goal);

// The largest growth of the library side's peak resident memory over its runs, against a bound in MiB (0: no goal).
void print_peak_growth(const RecordingReporter& reporter, const std::string& run, std::string_view what,
                       double goal_mib);

}  // namespace zd::bench
