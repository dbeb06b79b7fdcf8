#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "keys/key_store.h"
#include "open_original/document_html.h"
#include "platform/opener.h"
#include "proof_format/src/lib/reader.h"

namespace zd {

// A player URL that shows the catalogued asset's original in the window: its verified preview copy, or for a
// word-processor document the HTML made from it once and reused while it exists.
Result<std::string> open_original_preview(KeyStore& store, std::string_view asset_id,
                                          const proof_format::KeyDerivation& derivation,
                                          const DocumentConverter& converter = {});

// Opens the catalogued asset's verified preview copy in the desktop's default application.
Status open_sealed_file(KeyStore& store, Opener& opener, std::string_view asset_id,
                        const proof_format::KeyDerivation& derivation);

}  // namespace zd
