#pragma once

// The format's primitives over OpenSSL: SHA-256, PBKDF2-HMAC-SHA256, AES-256-GCM and the secure random source.

#include <openssl/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "proof_format/src/lib/layout.h"
#include "proof_format/src/lib/result.h"

namespace proof_format {

using ChunkKey = std::array<std::uint8_t, kKeyBytes>;

class Sha256 {
 public:
  Sha256();
  void update(std::span<const std::uint8_t> bytes);
  Sha256Digest finish();

 private:
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context_;
};

Sha256Digest sha256(std::span<const std::uint8_t> bytes);

// Told the rounds done and the rounds in all after each step of a long key derivation; answers false to stop it.
using DerivationProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Rounds between two calls of a derivation's progress: under a tenth of a second here. A derivation of no more
// rounds, such as the writer's default, never calls it.
inline constexpr std::uint64_t kRoundsPerDerivationStep = std::uint64_t{1} << 18;

// PBKDF2-HMAC-SHA256 into 32 bytes. An iteration count of 0 derives what 1 derives: the first block is
// always computed.
Result<ChunkKey> derive_key(std::string_view password, std::span<const std::uint8_t> salt, std::uint64_t iterations);

// derive_key in steps of kRoundsPerDerivationStep rounds, `progress` told after each; none when it answers false.
Result<std::optional<ChunkKey>> derive_key_in_steps(std::string_view password, std::span<const std::uint8_t> salt,
                                                    std::uint64_t iterations, const DerivationProgress& progress);

// AES-256-GCM under one key with a detached tag; the key schedule is set up once for all chunks.
class ChunkCipher {
 public:
  explicit ChunkCipher(const ChunkKey& key);

  // `ciphertext` has room for plaintext.size() bytes. False when the cipher fails.
  bool seal(const Nonce& nonce, const ChunkAad& aad, std::span<const std::uint8_t> plaintext, std::uint8_t* ciphertext,
            Tag& tag);
  // `plaintext` has room for ciphertext.size() bytes and may be the ciphertext itself. False when the
  // chunk does not authenticate.
  bool open(const Nonce& nonce, const ChunkAad& aad, std::span<const std::uint8_t> ciphertext, const Tag& tag,
            std::uint8_t* plaintext);

 private:
  std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> context_;
  bool ready_ = false;
};

inline constexpr std::string_view kRandomFailedText = "The secure random source failed.";

Status fill_random(std::span<std::uint8_t> bytes);

}  // namespace proof_format
