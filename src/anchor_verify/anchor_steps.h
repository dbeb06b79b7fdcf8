#pragma once

#include <filesystem>
#include <string_view>

#include "anchor_verify/anchor_payload.h"
#include "anchor_verify/relay_address.h"
#include "archive/records.h"
#include "proof_format/src/lib/reader.h"
#include "base/result.h"

namespace zd {
class KeyStore;
}

namespace zd::anchor {

// The payload the pages post to the relay for the catalogue's asset `asset_id` in `root`: its manifest signed
// with the device key (made first when there is none). The sealed original must be in place; it is not opened.
// Writes nothing into the Archive.
Result<AnchorPayload> sign_anchor_payload(KeyStore& store, const std::filesystem::path& root,
                                          std::string_view asset_id);

// Confirms the asset's pending anchor: decrypts its original and checks it against the catalogue's digest, then
// asks the relay once and records the confirmation when the answer passes every rule. Answers the asset updated,
// or unchanged when it is not pending, when there is no relay, key or session token, or when the relay does not
// confirm. A seal that is not pending is answered before anything else is read. `derivation` bounds and watches the
// opening of the original.
Result<archive::Asset> verify_anchor(KeyStore& store, const RelaySettings& settings, const std::filesystem::path& root,
                                     std::string_view asset_id, std::string_view access_token,
                                     const proof_format::KeyDerivation& derivation = {});

}  // namespace zd::anchor
