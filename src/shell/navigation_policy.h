#pragma once

#include <webkit2/webkit2.h>

namespace zd {

// Keeps `view` on the app's pages: every navigation elsewhere (a link, a dropped file, a frame) is ignored, but for
// frames showing the player's files; no new window is ever opened. A page whose load such a navigation cut off, with
// nothing shown yet, is loaded again.
void keep_to_app_pages(WebKitWebView* view);

}  // namespace zd
