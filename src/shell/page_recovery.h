#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace zd {

// The monotonic clock in microseconds, as g_get_monotonic_time reads it.
using MonotonicClock = std::function<gint64()>;

// Should the page's process end under `view` (a crash, or WebKit's memory limit), the window would stay blank: the
// reason goes to standard error and the page is loaded again, unless it ended as soon once before (by `clock`, which
// tests give), so that a page that cannot load does not crash over and over.
void reload_page_when_its_process_ends(WebKitWebView* view, MonotonicClock clock = g_get_monotonic_time);

}  // namespace zd
