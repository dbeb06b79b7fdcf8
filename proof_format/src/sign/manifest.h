#pragma once

// Proof manifests: which media a seal covers, when it was sealed and which signing key vouches for it; and
// their signatures, the proof records that exported proof files carry.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "proof_format/src/lib/layout.h"
#include "proof_format/src/lib/result.h"
#include "proof_format/src/sign/signing_key.h"

namespace proof_format {

// {captured_at, device_key_class, media_len, media_sha256, mime, owner_address, v}
using ProofManifest = nlohmann::json;
// {manifest, manifest_hash, owner_signature, v}
using ProofRecord = nlohmann::json;

Result<ProofManifest> build_manifest(std::string_view seal_time, std::uint64_t media_len, std::string_view media_sha256,
                                     std::string_view mime, std::string_view owner_address);

// Signs the EIP-191 digest of the manifest hash. The manifest's owner_address must be the key's address.
Result<ProofRecord> sign_manifest(const SigningKeyBytes& key, const nlohmann::json& manifest);

// SHA-256 of the manifest's canonical JSON.
Result<Sha256Digest> manifest_hash(const nlohmann::json& manifest);

}  // namespace proof_format
