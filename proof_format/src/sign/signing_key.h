#pragma once

// The device's secp256k1 signing key and the owner address it stands for.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "proof_format/src/lib/result.h"

namespace proof_format {

using SigningKeyBytes = std::array<std::uint8_t, 32>;  // the private scalar, big-endian
using PublicKeyBytes = std::array<std::uint8_t, 64>;   // X then Y, big-endian

struct SigningKey {
  SigningKeyBytes secret;
  PublicKeyBytes public_key;
};

inline constexpr std::string_view kInvalidSigningKeyText = "The signing key is not valid.";

// Refuses zero and numbers not below the group order n.
Result<SigningKey> parse_signing_key(const SigningKeyBytes& bytes);

// A new valid key from the secure random source.
Result<SigningKeyBytes> generate_signing_key();

// "0x" and 40 lowercase hexadecimal digits: the last 20 bytes of the Keccak-256 of X || Y.
std::string public_key_address(const PublicKeyBytes& public_key);

Result<std::string> signer_address(const SigningKeyBytes& bytes);

}  // namespace proof_format
