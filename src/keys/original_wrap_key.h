#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "keys/key_store.h"

namespace zd {

// The device's 32-byte key that wraps the unlock keys of sealed originals. Made and stored on first use, never
// replaced: every original sealed on this computer depends on it.
Result<std::vector<std::uint8_t>> original_wrap_key(KeyStore& store);

}  // namespace zd
