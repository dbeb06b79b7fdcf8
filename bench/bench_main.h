#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace zd::bench {

// Runs the benchmarks named on the command line, then removes the scratch folder they wrote into.
// $TMPDIR (default /var/tmp) / `name`: the folder a benchmark writes its files into.
std::filesystem::path scratch_folder(std::string_view name);

// The byte count the environment variable `variable` sets, else 1 GiB.
std::uint64_t bytes_from_env(const char* variable);

int run_benchmarks(int argc, char** argv, const std::filesystem::path& folder);

}  // namespace zd::bench
