#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/records.h"
#include "base/result.h"
#include "keys/signing_key.h"

namespace zd {
class KeyStore;
}

namespace zd::anchor {

// What the pages post to the anchor relay for a seal: its signed manifest and copies of catalogue values.
struct AnchorPayload {
  std::string asset_hash;       // the asset's sha256 as the catalogue holds it
  std::string manifest_hash;    // SHA-256 of `manifest`, 64 lowercase hexadecimal digits
  std::string manifest;         // the canonical text of the signed manifest
  std::string owner_signature;  // "0x" and 130 hexadecimal digits
  std::string owner_address;    // "0x" and 40 lowercase hexadecimal digits
  std::string package_id;
  std::string sealed_at;
  std::string media_kind;
  std::uint64_t byte_size = 0;
};

// Compact JSON with the keys in the order of the fields above.
std::string anchor_payload_json(const AnchorPayload& payload);

// Signs the manifest of the asset's catalogue values (its digest as stored) with the device key.
Result<AnchorPayload> make_anchor_payload(const archive::Asset& asset, const SigningKeyBytes& key);

// The canonical manifest text of the asset with `media_digest` as its digest, under the device key, which is
// made and stored first when there is none. Nothing when any step fails.
std::optional<std::string> anchor_manifest_json(const archive::Asset& asset, std::string_view media_digest,
                                                KeyStore& key_store);

}  // namespace zd::anchor
