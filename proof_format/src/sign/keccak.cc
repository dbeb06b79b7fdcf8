/*
 * Hashes with Crypto++'s Keccak_256. For a manifest hash it first builds a 60-byte message: a
 * 28-byte prefix followed by the hash's 32 bytes.
 */
#include "proof_format/src/sign/keccak.h"

#include <cryptopp/keccak.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace proof_format {

Keccak256Digest keccak256(std::span<const std::uint8_t> bytes) {
  CryptoPP::Keccak_256 hash;
  hash.Update(bytes.data(), bytes.size());
  Keccak256Digest digest{};
  hash.Final(digest.data());
  return digest;
}

Keccak256Digest eip191_digest(const Sha256Digest& manifest_hash) {
  // The literal is split after "\x19" so that "E" is not read as a further hex digit of that
  // escape.
  static constexpr std::string_view kPrefix =
      "\x19"
      "Ethereum Signed Message:\n32";
  std::array<std::uint8_t, kPrefix.size() + 32> message{};
  std::ranges::copy(kPrefix, message.begin());
  std::ranges::copy(manifest_hash, message.begin() + kPrefix.size());
  return keccak256(message);
}

}  // namespace proof_format
