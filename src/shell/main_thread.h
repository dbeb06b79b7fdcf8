#pragma once

#include <functional>

namespace zd {

// Runs `task` on the GTK thread: at once when called from inside its event loop, otherwise from the loop's
// next turn. A task that never runs (the loop ended) is destroyed unrun.
void run_on_main_thread(std::function<void()> task);

}  // namespace zd
