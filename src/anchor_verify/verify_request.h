#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "anchor_verify/https_client.h"

namespace zd::anchor {

// What the core asks the relay about a pending anchor.
struct AnchorVerifyRequest {
  std::optional<std::string> manifest;  // the canonical manifest text; left out when it could not be made
  std::string package_id;
  std::string sha256;            // of the decrypted original: 64 lowercase hexadecimal digits
  std::string transaction_hash;  // in its stored form
};

// Compact JSON with the keys in sorted order: manifest, package_id, sha256, transactionHash.
std::string anchor_verify_request_json(const AnchorVerifyRequest& request);

// The POST of a request body to the relay, with the session token and the publishable key in its headers.
HttpsPost relay_post(std::string url, std::string_view publishable_key, std::string_view access_token,
                     std::string body);

}  // namespace zd::anchor
