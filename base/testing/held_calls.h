#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace zd::testing {

// The raw arguments of a system call a thread is about to make; a pointer among them points into this process.
using SystemCallArguments = std::array<std::uint64_t, 6>;

// Runs `work` on a thread of its own on which every system call of the number `call` (SYS_openat, SYS_fcntl...) is
// held before the kernel makes it until `before`, run on the calling thread with that call's arguments, has returned:
// a test swaps a folder or lets go of a lock between two exact calls of the code under test, never by timing.
// `before` must not wait on the held thread. Empty when it ran; else why it could not (no seccomp notification here),
// for the test to skip.
std::string run_with_calls_held(long call, const std::function<void(const SystemCallArguments&)>& before,
                                const std::function<void()>& work);

}  // namespace zd::testing
