/*
 * Records each benchmark run's counters and times, or its error, as the console reporter passes
 * them through, then prints one verdict line per goal from those records. verdict() raises a
 * file-wide flag whenever a goal is missed, and any_goal_not_met reads it. print_failed_run notes
 * each failed run it prints, so print_untold_failures, called after the goal lines, prints only
 * the failures no line has mentioned yet. Runs must have been reported before any print function
 * looks them up.
 */
#include "verdict_lines.h"

#include <cstdarg>
#include <cstdio>
#include <set>

namespace zd::bench {
namespace {

// Set by verdict(false) and never cleared, so it stays true for the rest of the process once one
// line says "not met".
bool goal_not_met = false;
// Names of failed runs whose line print_failed_run has already printed.
std::set<std::string> told_failures;

}  // namespace

void RecordingReporter::ReportRuns(const std::vector<Run>& reported) {
  for (const Run& run : reported) {
    // With repetitions the lines read the last run itself, not the mean or deviation rows after it.
    if (run.run_type == Run::RT_Aggregate) continue;
    const std::string& arguments = run.run_name.args;
    // The key callers pass to run() and failure(): "BM_X/8" when the arguments are "8", plain
    // "BM_X" when there are none.
    const std::string name = run.run_name.function_name + (arguments.empty() ? "" : "/" + arguments);
    if (run.error_occurred) {
      // A failed run goes only into failures_, so run() returns null for it; a later report under
      // the same name replaces the earlier entry.
      failures_[name] = run.error_message;
      continue;
    }
    runs_[name] = {run.counters, run.iterations, run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
  }
  // The console table is still printed, after the runs are recorded.
  ConsoleReporter::ReportRuns(reported);
}

const RecordingReporter::Recorded* RecordingReporter::run(const std::string& name) const {
  const auto found = runs_.find(name);
  return found == runs_.end() ? nullptr : &found->second;
}

const std::string* RecordingReporter::failure(const std::string& name) const {
  const auto found = failures_.find(name);
  return found == failures_.end() ? nullptr : &found->second;
}

const char* verdict(bool met) {
  if (!met) goal_not_met = true;
  return met ? "met" : "not met";
}

bool any_goal_not_met() { return goal_not_met; }

void print_untold_failures(const RecordingReporter& reporter) {
  for (const auto& [run, reason] : reporter.failures()) {
    // The run's name serves as both the lookup key and the printed label.
    if (!told_failures.contains(run)) print_failed_run(reporter, run, run);
  }
}

std::string text(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list counting;
  va_copy(counting, arguments);
  // vsnprintf consumes a va_list, so the length is measured on a copy and the original is kept for
  // the writing pass; a negative result yields an empty string.
  const int length = std::vsnprintf(nullptr, 0, format, counting);
  va_end(counting);
  std::string out(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  // The +1 lets vsnprintf write its terminating null into the slot std::string keeps past size().
  std::vsnprintf(out.data(), out.size() + 1, format, arguments);
  va_end(arguments);
  return out;
}

std::string size_text(std::uint64_t bytes) {
  // For example, 3145728 bytes gives 3072 KiB, which is not under 1024, so the result is "3 MiB".
  const double kib = static_cast<double>(bytes) / 1024;
  if (kib < 1024) return text("%.4g KiB", kib);
  return kib < 1024 * 1024 ? text("%.4g MiB", kib / 1024) : text("%.4g GiB", kib / (1024 * 1024));
}

std::string duration_text(double seconds) {
  // For example, 0.0125 s is not under 1e-3 but is under 1, so it prints "12.5 ms".
  if (seconds < 1e-3) return text("%.1f us", seconds * 1e6);
  return seconds < 1 ? text("%.1f ms", seconds * 1000) : text("%.3f s", seconds);
}

void print_goal(std::string_view measured, std::string_view goal, bool met) {
  // Uses %.*s because a string_view need not end in a null.
  std::printf("%.*s (goal %.*s): %s\n", static_cast<int>(measured.size()), measured.data(),
              static_cast<int>(goal.size()), goal.data(), verdict(met));
}

void print_no_goal(std::string_view measured) {
  std::printf("%.*s; no goal\n", static_cast<int>(measured.size()), measured.data());
}

void print_regression_guard(std::string_view measured) {
  std::printf("%.*s; a regression guard, no verdict\n", static_cast<int>(measured.size()), measured.data());
}

bool print_failed_run(const RecordingReporter& reporter, const std::string& run, std::string_view what) {
  const std::string* reason = reporter.failure(run);
  // A run that succeeded or never ran prints nothing.
  if (reason == nullptr) return false;
  told_failures.insert(run);
  std::printf("%.*s: the run failed: %s: %s\n", static_cast<int>(what.size()), what.data(), reason->c_str(),
              verdict(false));
  return true;
}

void print_ratio(const RecordingReporter& reporter, const std::string& run, std::string_view what, double goal) {
  const auto* recorded = reporter.run(run);
  // A run that failed prints its failure line here; a run that never ran prints nothing.
  if (recorded == nullptr) {
    print_failed_run(reporter, run, what);
    return;
  }
  const auto& counters = *recorded;
  // operator[] uses at(), so a missing counter throws std::out_of_range.
  const double ratio = counters["ratio"];
  const std::string measured =
      text("%.*s: %.2fx, the median of %lld pairs' ratios (medians %s / %s, slowest %s / %s)",
           static_cast<int>(what.size()), what.data(), ratio, static_cast<long long>(counters.iterations),
           duration_text(counters["library_s"]).c_str(), duration_text(counters["baseline_s"]).c_str(),
           duration_text(counters["slowest_library_s"]).c_str(), duration_text(counters["slowest_baseline_s"]).c_str());
  // The goal's sign picks the line. With a positive goal such as 1.15, a ratio of 1.07 is met. A
  // negative goal prints no verdict and leaves the flag untouched, and zero prints "no goal".
  if (goal > 0) print_goal(measured, text("<= %gx", goal), ratio <= goal);
  else if (goal < 0) print_regression_guard(measured);
  else print_no_goal(measured);
}

void print_peak_growth(const RecordingReporter& reporter, const std::string& run, std::string_view what,
                       double goal_mib) {
  const auto* recorded = reporter.run(run);
  if (recorded == nullptr) {
    print_failed_run(reporter, run, what);
    return;
  }
  const double growth = (*recorded)["library_peak_growth_MiB"];
  const std::string measured = text("%.*s, the largest of %lld runs: %.1f MiB", static_cast<int>(what.size()),
                                    what.data(), static_cast<long long>(recorded->iterations), growth);
  // The bound is strict, so growth equal to goal_mib is not met; a goal of zero or less prints "no
  // goal".
  if (goal_mib > 0) print_goal(measured, text("< %g MiB", goal_mib), growth < goal_mib);
  else print_no_goal(measured);
}

}  // namespace zd::bench
