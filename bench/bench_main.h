#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "verdict_lines.h"

namespace zd::bench {

// $TMPDIR (default /var/tmp) / `name`: the folder a benchmark writes its files into.
std::filesystem::path scratch_folder(std::string_view name);

// The byte count the environment variable `variable` sets, else 1 GiB.
std::uint64_t bytes_from_env(const char* variable);

// Runs the benchmarks named on the command line, prints their table and then the lines `print_lines` gives from
// what they recorded, and a "not met" line for each failed run that no line named, then removes the scratch folder
// they wrote into (if one is named). Answers the exit status: 1 when a line said "not met" or a run failed.
int run_benchmarks(int argc, char** argv, const std::filesystem::path& folder,
                   const std::function<void(const RecordingReporter&)>& print_lines = {});

}  // namespace zd::bench
