/*
 * Fills the vector with RAND_bytes, whose length is an int: counts above INT_MAX give none, and
 * zero returns an empty vector without a call.
 */
#include "keys/secure_random.h"

#include <openssl/rand.h>

#include <climits>

namespace zd {

std::optional<std::vector<std::uint8_t>> secure_random_bytes(std::size_t count) {
  if (count > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  std::vector<std::uint8_t> bytes(count);
  if (count > 0 && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) return std::nullopt;
  return bytes;
}

}  // namespace zd
