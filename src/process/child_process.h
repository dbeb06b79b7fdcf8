#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "base/result.h"

namespace zd {

// Where a wait reads the time from: the steady clock, or a clock a test drives.
using WaitClock = std::function<std::chrono::steady_clock::time_point()>;

// Runs one helper program and waits for it until `deadline`, as `clock` tells the time. argv[0] is the program's absolute path; no shell
// reads the arguments. The child starts with its standard input, output and error on /dev/null, no other open
// file of ours, default signal handling, and a process group of its own. It is polled every 40 ms; when it ends,
// or at the deadline, its whole group is killed (so nothing it started outlives it) and it is reaped.
// The answer is the child's raw wait status (0: it exited with code 0), or why there is none: it could not be
// started, it was still running at the deadline, or waiting for it failed.
// A non-empty `temp_folder` becomes the child's TMPDIR: what a killed group leaves there goes with that folder.
Result<int> run_child(std::span<const std::string> argv, std::chrono::steady_clock::time_point deadline,
                      const std::filesystem::path& temp_folder = {},
                      const WaitClock& clock = std::chrono::steady_clock::now);

// The two halves of run_child, for callers that answer a failed start apart from a failed run. start_child's
// error is the system's text alone; its child must be handed to wait_child, which always reaps it.
Result<pid_t> start_child(std::span<const std::string> argv, const std::filesystem::path& temp_folder = {});
Result<int> wait_child(pid_t child, const std::string& program, std::chrono::steady_clock::time_point deadline,
                       const WaitClock& clock = std::chrono::steady_clock::now);

}  // namespace zd
