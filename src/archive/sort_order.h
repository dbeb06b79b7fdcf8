#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zd::archive {

// A sortOrder worked out from other sortOrders or from a count, held at the limits of its 32 bits instead of
// wrapping.
inline std::int32_t clamp_sort_order(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace zd::archive
