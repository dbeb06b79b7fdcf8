#pragma once

#include <mutex>

namespace zd::original {

// Held by whoever writes an original into a package folder: sealing around seal_original, the listing around its
// whole migration, restore around each migration. It guards no data, so a holder that failed leaves nothing to
// distrust and the next taker goes on. Taken after INDEX_LOCK when a thread needs both.
extern std::mutex ORIGINAL_LOCK;

}  // namespace zd::original
