#pragma once

#include <webkit2/webkit2.h>

namespace zd {

// The debug log domain each refusal below is told in ("Refused a navigation to <uri>", "Refused to show <uri>").
inline constexpr char kRefusalLogDomain[] = "zizarodudava";

// Keeps `view` on the app's pages: every navigation elsewhere (a link, a dropped file, a frame) is ignored, but for
// frames showing the player's files; no new window is ever opened. A page whose load such a navigation cut off, with
// nothing shown yet, is loaded again.
void keep_to_app_pages(WebKitWebView* view);

}  // namespace zd
