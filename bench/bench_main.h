#pragma once

#include <filesystem>

namespace zd::bench {

// Runs the benchmarks named on the command line, then removes the scratch folder they wrote into.
int run_benchmarks(int argc, char** argv, const std::filesystem::path& scratch_folder);

}  // namespace zd::bench
