/*
 * Shared by the benchmark programs: picks the scratch folder and byte budget from the environment,
 * runs the chosen benchmarks through a recording reporter, prints the goal lines, and exits 1 when
 * any goal is unmet.
 */
#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace zd::bench {

std::filesystem::path scratch_folder(std::string_view name) {
  const char* set = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return std::filesystem::path(set != nullptr && *set != '\0' ? set : "/var/tmp") / name;
}

std::uint64_t bytes_from_env(const char* variable) {
  const char* set = std::getenv(variable);
  // Text that is not a number gives 0, not the default; unset gives 1 << 30 = 1,073,741,824.
  return set != nullptr ? std::strtoull(set, nullptr, 10) : std::uint64_t{1} << 30;
}

int run_benchmarks(int argc, char** argv, const std::filesystem::path& folder,
                   const std::function<void(const RecordingReporter&)>& print_lines) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (print_lines) print_lines(reporter);
  print_untold_failures(reporter);
  std::fflush(stdout);
  benchmark::Shutdown();
  if (!folder.empty()) {
    // The error_code form never throws, so a failed removal cannot change the exit status.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  return any_goal_not_met() ? 1 : 0;
}

}  // namespace zd::bench
