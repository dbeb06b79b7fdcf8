#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "keys/key_store.h"

namespace zd {

// Seals the unlock key of the folder's original under the original-wrap key into "original.key", replacing
// any earlier file whole. The folder is created when missing.
Status write_original_key(KeyStore& store, const std::filesystem::path& folder, std::string_view unlock_key);

// The unlock key of the folder's "original.qvrproof".
Result<std::string> open_original_key(KeyStore& store, const std::filesystem::path& folder);

}  // namespace zd
