/*
 * Parses, generates and names secp256k1 signing keys. parse_signing_key is the one check that a
 * scalar is usable, and it pairs the scalar with its public key. signer_address runs that check
 * and then public_key_address, which hashes X || Y with Keccak-256 and keeps the last 20 bytes.
 */
#include "proof_format/src/sign/signing_key.h"

#include <span>

#include "base/hex.h"
#include "proof_format/src/lib/crypto.h"
#include "proof_format/src/sign/keccak.h"
#include "proof_format/src/sign/secp256k1_support.h"

namespace proof_format {

Result<SigningKey> parse_signing_key(const SigningKeyBytes& bytes) {
  const secp256k1_context* context = secp256k1_shared_context();
  secp256k1_pubkey public_key;
  // The scalar check runs first, refusing zero and values not below the group order before a
  // public key is derived.
  if (secp256k1_ec_seckey_verify(context, bytes.data()) != 1 ||
      secp256k1_ec_pubkey_create(context, &public_key, bytes.data()) != 1) {
    return fail(std::string(kInvalidSigningKeyText));
  }
  return SigningKey{.secret = bytes, .public_key = public_key_bytes(public_key)};
}

Result<SigningKeyBytes> generate_signing_key() {
  SigningKeyBytes bytes{};
  // Redraws until the 32 random bytes form a valid scalar; invalid draws are vanishingly rare, and
  // a failing random source ends the loop with its error.
  do {
    if (auto filled = fill_random(bytes); !filled) return fail(filled.error());
  } while (secp256k1_ec_seckey_verify(secp256k1_shared_context(), bytes.data()) != 1);
  return bytes;
}

std::string public_key_address(const PublicKeyBytes& public_key) {
  const Keccak256Digest digest = keccak256(public_key);
  // Drops the first 12 of the 32 digest bytes, leaving 20 bytes written as 40 hex digits.
  return "0x" + zd::to_hex(std::span(digest).subspan(12));
}

Result<std::string> signer_address(const SigningKeyBytes& bytes) {
  const auto key = parse_signing_key(bytes);
  if (!key) return fail(key.error());
  return public_key_address(key->public_key);
}

}  // namespace proof_format
