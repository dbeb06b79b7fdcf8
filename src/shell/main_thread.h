#pragma once

#include <functional>

namespace zd {

// Runs `task` on the thread of the default main context (the GTK thread): at once when called there,
// otherwise from the event loop. A task that never runs (the loop ended) is destroyed unrun.
void run_on_main_thread(std::function<void()> task);

}  // namespace zd
