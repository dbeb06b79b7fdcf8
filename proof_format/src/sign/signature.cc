#include "proof_format/src/sign/signature.h"

#include <secp256k1_recovery.h>

#include "proof_format/src/sign/secp256k1_support.h"

namespace proof_format {

std::optional<RecoverableSignature> sign_digest(const SigningKey& key, const Keccak256Digest& digest) {
  const secp256k1_context* context = secp256k1_shared_context();
  secp256k1_ecdsa_recoverable_signature signature;
  // The default nonce function is RFC 6979 with HMAC-SHA256, and libsecp256k1 always answers low s with the
  // recovery id that goes with it.
  if (secp256k1_ecdsa_sign_recoverable(context, &signature, digest.data(), key.secret.data(), nullptr, nullptr) != 1) {
    return std::nullopt;
  }
  RecoverableSignature bytes{};
  int recovery_id = 0;
  secp256k1_ecdsa_recoverable_signature_serialize_compact(context, bytes.data(), &recovery_id, &signature);
  bytes[64] = static_cast<std::uint8_t>(27 + recovery_id);
  return bytes;
}

std::optional<PublicKeyBytes> recover_public_key(const Keccak256Digest& digest, const RecoverableSignature& signature) {
  const int v = signature[64];
  const int recovery_id = v > 26 ? v - 27 : v;
  // libsecp256k1 aborts on a recovery id above 3, so it never sees one.
  if (recovery_id > 3) return std::nullopt;
  const secp256k1_context* context = secp256k1_shared_context();
  secp256k1_ecdsa_recoverable_signature recoverable;
  if (secp256k1_ecdsa_recoverable_signature_parse_compact(context, &recoverable, signature.data(), recovery_id) != 1) {
    return std::nullopt;
  }
  secp256k1_pubkey public_key;
  if (secp256k1_ecdsa_recover(context, &public_key, &recoverable, digest.data()) != 1) return std::nullopt;
  // Recovery alone accepts a high s; verification refuses it.
  secp256k1_ecdsa_signature plain;
  secp256k1_ecdsa_recoverable_signature_convert(context, &plain, &recoverable);
  if (secp256k1_ecdsa_verify(context, &plain, digest.data(), &public_key) != 1) return std::nullopt;
  return public_key_bytes(public_key);
}

}  // namespace proof_format
