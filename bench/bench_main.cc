#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <system_error>

namespace zd::bench {

int run_benchmarks(int argc, char** argv, const std::filesystem::path& scratch_folder) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(scratch_folder, ignored);
  return 0;
}

}  // namespace zd::bench
