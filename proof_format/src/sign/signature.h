#pragma once

// Recoverable ECDSA signatures over secp256k1, in Ethereum's 65-byte form: r, s, then v = 27 + recovery id.

#include <array>
#include <cstdint>
#include <optional>

#include "proof_format/src/sign/keccak.h"
#include "proof_format/src/sign/signing_key.h"

namespace proof_format {

using RecoverableSignature = std::array<std::uint8_t, 65>;

// Signs a 32-byte digest with an RFC 6979 nonce and low s; nothing when no signature can be made.
std::optional<RecoverableSignature> sign_digest(const SigningKey& key, const Keccak256Digest& digest);

// The public key that made `signature` over `digest`, with the recovery id read from v (27 to 30, or 0 to 3).
// Nothing when r or s is 0 or not below n, s is above n / 2, the recovery id is above 3, or no key recovers.
std::optional<PublicKeyBytes> recover_public_key(const Keccak256Digest& digest, const RecoverableSignature& signature);

}  // namespace proof_format
