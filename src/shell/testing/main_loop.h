#pragma once

#include <chrono>
#include <functional>

namespace zd::testing {

// Runs the GTK thread's main loop until `done` or the time is up; answers `done()`. The loop sleeps between
// events, so a wait leaves the machine to the processes it waits for.
bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30));

// Runs the main loop for `how_long`, whatever comes.
void iterate_for(std::chrono::milliseconds how_long);

}  // namespace zd::testing
