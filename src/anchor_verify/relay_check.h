#pragma once

#include <optional>
#include <string_view>

#include "anchor_verify/relay_address.h"
#include "anchor_verify/verify_response.h"
#include "archive/records.h"
#include "base/result.h"

namespace zd {
class KeyStore;
}

namespace zd::anchor {

// Asks the relay, once, whether the seal's pending transaction is confirmed and carries `media_digest` (the
// digest of the decrypted original, already checked against the catalogue). The confirmation when the answer
// passes every rule; nothing when there is no relay, no publishable key or no session token, when the request
// fails or the answer does not confirm. kAnchorCheckCouldNotStart when no client can be made. May make the
// device signing key (for the request's manifest).
Result<std::optional<AcceptedAnchor>> confirm_with_relay(const RelaySettings& settings, std::string_view access_token,
                                                         const archive::Asset& asset, std::string_view transaction_hash,
                                                         std::string_view media_digest, KeyStore& key_store);

}  // namespace zd::anchor
