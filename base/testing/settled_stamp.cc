/*
 * Polls file_stamp, yielding between tries, until settled accepts it; a missing stamp throws
 * instead of spinning forever.
 */
#include "base/testing/settled_stamp.h"

#include <stdexcept>
#include <thread>

#include "base/file_stamp.h"

namespace zd::testing {

void wait_until_settled(const std::filesystem::path& path) {
  for (;;) {
    const auto stamp = file_stamp(path);
    if (!stamp) throw std::runtime_error("no stamp for " + path.string());
    if (settled(*stamp)) return;
    std::this_thread::yield();
  }
}

}  // namespace zd::testing
