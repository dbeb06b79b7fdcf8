#pragma once

#include <filesystem>
#include <string>

#include "archive/records.h"
#include "keys/key_store.h"

namespace zd::moves::testing {

// Writes a sealed package for `asset` into `folder` as sealing lays it out, from the program's own writers: the
// envelope of three small records under a fresh package key, and (when `with_original`) the encrypted original
// of `media` with its key wrapped in `store`. Answers the asset with the byteSize and sha256 of `media`.
archive::Asset write_test_package(KeyStore& store, const std::filesystem::path& folder, archive::Asset asset,
                                  const std::string& media, bool with_original = true);

}  // namespace zd::moves::testing
