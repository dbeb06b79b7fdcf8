#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "proof_format/src/lib/layout.h"

namespace proof_format {

using Keccak256Digest = std::array<std::uint8_t, 32>;

// Keccak-256 with Keccak's own padding, as Ethereum uses it (not SHA3-256).
Keccak256Digest keccak256(std::span<const std::uint8_t> bytes);

// The personal-message digest (EIP-191) of a manifest hash: Keccak-256 of 0x19, "Ethereum Signed Message:\n32"
// and the hash's 32 bytes.
Keccak256Digest eip191_digest(const Sha256Digest& manifest_hash);

}  // namespace proof_format
