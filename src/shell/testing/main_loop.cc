#include "shell/testing/main_loop.h"

#include <glib.h>

namespace zd::testing {

bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // Wakes the loop now and then, so that the clock is read even when nothing happens.
  constexpr guint kHeartbeatMs = 20;
  const guint heartbeat = g_timeout_add(kHeartbeatMs, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(heartbeat);
  return done();
}

void iterate_for(std::chrono::milliseconds how_long) {
  iterate_until([] { return false; }, how_long);
}

}  // namespace zd::testing
