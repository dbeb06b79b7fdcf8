#pragma once

#include <webkit2/webkit2.h>

#include "access/read_allow_list.h"

namespace zd {

// Grants every file dropped on `view` with allow_read. The view asks for the dragged data while the drag
// only hovers, so the paths are kept per drag and granted only once the drop happens; a drag that leaves
// or is cancelled grants nothing. The pages never see the paths from here.
void grant_dropped_files(WebKitWebView* view, ReadAllowList& allow_list);

}  // namespace zd
