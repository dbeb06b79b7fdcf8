#pragma once

#include <webkit2/webkit2.h>

#include "access/read_allow_list.h"
#include "platform/event_sink.h"

namespace zd {

// Grants every file dropped on `view` with allow_read, on the drop only, and tells the pages of the drag
// through `events` (see DropGrants).
void grant_dropped_files(WebKitWebView* view, ReadAllowList& allow_list, EventSink& events);

}  // namespace zd
