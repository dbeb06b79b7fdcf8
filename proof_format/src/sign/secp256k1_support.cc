/*
 * Holds the process-wide libsecp256k1 context and converts library public keys into the 64-byte X
 * || Y form that addresses are hashed from. The context is created once and is only handed out as
 * const.
 */
#include "proof_format/src/sign/secp256k1_support.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "proof_format/src/lib/crypto.h"

namespace proof_format {

const secp256k1_context* secp256k1_shared_context() {
  // A function-local static is initialised exactly once even with concurrent first callers, and
  // the context is never destroyed.
  static const secp256k1_context* const context = [] {
    secp256k1_context* made = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    std::array<std::uint8_t, 32> seed{};
    // Randomisation only hardens against side channels; an unrandomised context still signs correctly.
    [[maybe_unused]] const bool randomised = fill_random(seed) && secp256k1_context_randomize(made, seed.data()) == 1;
    return made;
  }();
  return context;
}

PublicKeyBytes public_key_bytes(const secp256k1_pubkey& public_key) {
  std::array<std::uint8_t, 65> uncompressed{};
  std::size_t length = uncompressed.size();
  // The uncompressed form is 65 bytes: a tag byte, then X and Y of 32 bytes each.
  secp256k1_ec_pubkey_serialize(secp256k1_shared_context(), uncompressed.data(), &length, &public_key,
                                SECP256K1_EC_UNCOMPRESSED);
  PublicKeyBytes bytes{};
  // Skips the tag byte and copies the remaining 64.
  std::copy_n(uncompressed.begin() + 1, bytes.size(), bytes.begin());
  return bytes;
}

}  // namespace proof_format
