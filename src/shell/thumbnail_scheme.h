#pragma once

#include <webkit2/webkit2.h>

namespace zd {

// Serves the thumbnail store of the current Archive root at thumbnail://localhost/<assetId>, GET only, as
// image/jpeg that the cache may keep: each address carries the thumbnail's version. Anything else answers 404. Each
// file is read on a worker thread and the request finished back on the GTK thread.
// Registered secure but not CORS-enabled, so a page shows a thumbnail but no script reads it.
void register_thumbnail_scheme(WebKitWebContext* context);

}  // namespace zd
