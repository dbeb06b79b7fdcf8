#pragma once

#include <webkit2/webkit2.h>

namespace zd {

// Should the page's process end under `view` (a crash, or WebKit's memory limit), the window would stay blank: the
// reason goes to standard error and the page is loaded again, unless it ended as soon once before, so that a page
// that cannot load does not crash over and over.
void reload_page_when_its_process_ends(WebKitWebView* view);

}  // namespace zd
