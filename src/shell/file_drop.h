#pragma once

#include <webkit2/webkit2.h>

#include "access/read_allow_list.h"

namespace zd {

// Grants every file dropped on `view` with allow_read, on the drop only (see DropGrants). The pages never
// see the paths from here.
void grant_dropped_files(WebKitWebView* view, ReadAllowList& allow_list);

}  // namespace zd
