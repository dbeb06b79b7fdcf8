#include "shell/page_recovery.h"

#include <utility>

#include "util/app_identity.h"

namespace zd {
namespace {

// A page ending again this soon after it was loaded again is not loaded a third time.
constexpr gint64 kTooSoonUs = 10 * G_USEC_PER_SEC;

struct Recovery {
  MonotonicClock clock;
  gint64 reloaded_at_us = 0;  // by the clock; 0 before the first
};

const char* why(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "went past its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "was ended";
  }
  return "ended";
}

void on_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  // The program never ends the page's process itself; were it to, it would mean to.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto& recovery = *static_cast<Recovery*>(data);
  const gint64 now = recovery.clock();
  const bool too_soon = recovery.reloaded_at_us != 0 && now - recovery.reloaded_at_us < kTooSoonUs;
  g_printerr("%s: the page's process %s; %s\n", kProductName.data(), why(reason),
             too_soon ? "it did so just after it was loaded again, so it is left as it is"
                      : "the page is loaded again");
  if (too_soon) return;
  recovery.reloaded_at_us = now;
  webkit_web_view_reload(view);
}

}  // namespace

void reload_page_when_its_process_ends(WebKitWebView* view, MonotonicClock clock) {
  g_signal_connect_data(view, "web-process-terminated", G_CALLBACK(on_process_ended), new Recovery{std::move(clock)},
                        +[](gpointer data, GClosure*) { delete static_cast<Recovery*>(data); }, GConnectFlags{});
}

}  // namespace zd
