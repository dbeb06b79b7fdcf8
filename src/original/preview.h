#pragma once

#include <filesystem>
#include <string_view>

#include "archive/records.h"
#include "base/result.h"
#include "keys/key_store.h"
#include "proof_format/src/lib/reader.h"

namespace zd::original {

// <root>/preview/<asset id>/<filename>: a plain copy of the asset's original whose SHA-256 and length match the
// asset, handed out only while the asset's package can be reached (its drive connected). A matching copy is reused;
// any other is made again from the encrypted original. One caller at a time per asset; the folders are private
// (0700) and so is the copy (0600). The asset's folder is stamped with the time it was handed out, so that listings
// leave it for a viewer that opens it a moment later. `derivation` as in extract_original.
Result<std::filesystem::path> ensure_original_preview(KeyStore& store, const std::filesystem::path& root,
                                                      const archive::Asset& asset,
                                                      const proof_format::KeyDerivation& derivation = {});

// Removes the asset's plain copy, if one was made, once no caller is handing it out: an asset that moves or goes
// takes it along.
void remove_original_preview(const std::filesystem::path& root, std::string_view asset_id);

}  // namespace zd::original
