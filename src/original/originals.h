#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "keys/key_store.h"
#include "proof_format/src/lib/reader.h"

namespace zd::original {

// original.qvrproof in the asset's package folder, or the locator's refusal: an id that fails is_safe_id, or the
// drive text of an Archive whose drive is away or not writable.
Result<std::filesystem::path> original_proof_path(const std::filesystem::path& root, std::string_view asset_id);

// The unlock key of the asset's original.qvrproof, from its original.key.
Result<std::string> open_asset_original_key(KeyStore& store, const std::filesystem::path& root,
                                            std::string_view asset_id);

struct SealRequest {
  std::string_view asset_id;
  std::filesystem::path source;
  std::string_view mime_type;
  std::string_view filename;  // the proof's title and download name
  std::string_view expected_sha256;
};

// Writes original.qvrproof and original.key of `source` into `package_folder` and reads both back; answers the
// unlock key. On any failure after the proof is written, neither new file is left behind. The caller holds
// ORIGINAL_LOCK.
Result<std::string> seal_original(KeyStore& store, const std::filesystem::path& package_folder,
                                  const SealRequest& request);

// Decrypts the asset's original into `destination` (mode 0600, folders made as needed) through a temporary file
// renamed into place once complete and on the device. A restored package's proof may ask for any key derivation,
// which `derivation` bounds and watches.
Result<proof_format::Opened> extract_original(KeyStore& store, const std::filesystem::path& root,
                                              std::string_view asset_id, const std::filesystem::path& destination,
                                              const proof_format::KeyDerivation& derivation = {});

}  // namespace zd::original
