/*
 * Builds the format's primitives on OpenSSL: streaming and one-shot SHA-256, a hand-built
 * PBKDF2-HMAC-SHA256 that can report progress and be stopped, chunk ciphering with AES-256-GCM and
 * a detached tag, and the random source. Key derivation and random failures come back as fail()
 * results with fixed texts, while cipher failures are a plain false. ChunkCipher sets the key
 * once, and each seal or open changes only the nonce, so one cipher object serves every chunk
 * under that key.
 */
#include "proof_format/src/lib/crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>

namespace proof_format {

// Each Sha256 hashes one stream: call update any number of times, then finish once.
Sha256::Sha256() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
  EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr);
}

void Sha256::update(std::span<const std::uint8_t> bytes) {
  EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size());
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  EVP_DigestFinal_ex(context_.get(), digest.data(), nullptr);
  return digest;
}

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.finish();
}

namespace {

// One shared text for every failure during derivation, so callers see the same message whichever
// OpenSSL step failed.
constexpr std::string_view kDeriveFailedText = "The unlock key could not be turned into a key.";

using MacContext = std::unique_ptr<EVP_MAC_CTX, void (*)(EVP_MAC_CTX*)>;

// HMAC-SHA256 keyed with the password once; each use starts it again under the same key.
Result<MacContext> password_mac(std::string_view password) {
  std::unique_ptr<EVP_MAC, void (*)(EVP_MAC*)> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr), EVP_MAC_free);
  if (!mac) return fail(std::string(kDeriveFailedText));
  MacContext context(EVP_MAC_CTX_new(mac.get()), EVP_MAC_CTX_free);
  // OSSL_PARAM_construct_utf8_string takes a non-const buffer, hence the local array. A length of
  // 0 lets OpenSSL measure the string itself.
  char digest_name[] = "SHA256";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
      OSSL_PARAM_construct_end(),
  };
  // The context is keyed with the password here once. derive_key_in_steps can then restart it with
  // a null key on each round and keep this key.
  if (!context || EVP_MAC_init(context.get(), reinterpret_cast<const unsigned char*>(password.data()),
                               password.size(), params) != 1) {
    return fail(std::string(kDeriveFailedText));
  }
  return context;
}

}  // namespace

Result<ChunkKey> derive_key(std::string_view password, std::span<const std::uint8_t> salt, std::uint64_t iterations) {
  // An empty progress function never stops the loop, so on success the optional always holds a
  // key.
  auto key = derive_key_in_steps(password, salt, iterations, {});
  if (!key) return fail(std::move(key.error()));
  return **key;
}

// One 32-byte block is one HMAC chain: U1 = HMAC(P, S || INT(1)), Uj = HMAC(P, Uj-1), and the key is the XOR
// of them all. The chain is kept across steps, so the steps derive exactly what one pass derives.
Result<std::optional<ChunkKey>> derive_key_in_steps(std::string_view password, std::span<const std::uint8_t> salt,
                                                    std::uint64_t iterations, const DerivationProgress& progress) {
  auto mac = password_mac(password);
  if (!mac) return fail(std::move(mac.error()));
  EVP_MAC_CTX* context = mac->get();
  // Block index 1 as a big-endian u32. Only the first block is computed, because the 32-byte key
  // is exactly one SHA-256 output.
  static constexpr std::uint8_t kFirstBlock[] = {0, 0, 0, 1};
  ChunkKey link{};
  if (EVP_MAC_update(context, salt.data(), salt.size()) != 1 ||
      EVP_MAC_update(context, kFirstBlock, sizeof kFirstBlock) != 1 ||
      EVP_MAC_final(context, link.data(), nullptr, link.size()) != 1) {
    return fail(std::string(kDeriveFailedText));
  }
  // The key starts as U1. With iterations 0 or 1 the loop below never runs, and U1 is the whole
  // key.
  ChunkKey key = link;
  const std::uint64_t rounds = std::max<std::uint64_t>(iterations, 1);
  for (std::uint64_t done = 1; done < rounds;) {
    // Each step adds up to kRoundsPerDerivationStep links, and done already counts U1. With
    // 2*kRoundsPerDerivationStep+7 rounds, the steps end at kRoundsPerDerivationStep+1, then
    // 2*kRoundsPerDerivationStep+1, then the total.
    const std::uint64_t step_end = std::min(rounds, done + kRoundsPerDerivationStep);
    for (; done < step_end; ++done) {
      // A null key restarts HMAC under the password set in password_mac. link serves as both input
      // and output: update has consumed it before final overwrites it.
      if (EVP_MAC_init(context, nullptr, 0, nullptr) != 1 || EVP_MAC_update(context, link.data(), link.size()) != 1 ||
          EVP_MAC_final(context, link.data(), nullptr, link.size()) != 1) {
        return fail(std::string(kDeriveFailedText));
      }
      for (std::size_t i = 0; i < key.size(); ++i) key[i] ^= link[i];
    }
    // Progress is never told after the last step, so a derivation of at most
    // kRoundsPerDerivationStep+1 rounds is never reported. A false answer abandons the key and
    // gives nullopt rather than an error.
    if (progress && done < rounds && !progress(done, rounds)) return std::nullopt;
  }
  return key;
}

ChunkCipher::ChunkCipher(const ChunkKey& key) : context_(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free) {
  // The key is set with no nonce yet. ready_ records whether that setup worked, and seal and open
  // answer false without it.
  ready_ = context_ && EVP_CipherInit_ex(context_.get(), EVP_aes_256_gcm(), nullptr, key.data(), nullptr, 1) == 1;
}

bool ChunkCipher::seal(const Nonce& nonce, const ChunkAad& aad, std::span<const std::uint8_t> plaintext,
                       std::uint8_t* ciphertext, Tag& tag) {
  EVP_CIPHER_CTX* context = context_.get();
  int written = 0;
  // Re-initialising with only a nonce keeps the key schedule. The AAD update passes a null output,
  // and the GCM final writes no bytes but has to run before the tag can be read.
  return ready_ && EVP_CipherInit_ex(context, nullptr, nullptr, nullptr, nonce.data(), 1) == 1 &&
         EVP_CipherUpdate(context, nullptr, &written, aad.data(), static_cast<int>(aad.size())) == 1 &&
         EVP_CipherUpdate(context, ciphertext, &written, plaintext.data(), static_cast<int>(plaintext.size())) == 1 &&
         EVP_CipherFinal_ex(context, ciphertext + written, &written) == 1 &&
         EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag.size()), tag.data()) == 1;
}

bool ChunkCipher::open(const Nonce& nonce, const ChunkAad& aad, std::span<const std::uint8_t> ciphertext,
                       const Tag& tag, std::uint8_t* plaintext) {
  EVP_CIPHER_CTX* context = context_.get();
  int written = 0;
  // The expected tag is set before the final call, which is where GCM compares tags. A mismatch
  // makes final fail, and the bytes already written to plaintext must then be ignored.
  return ready_ && EVP_CipherInit_ex(context, nullptr, nullptr, nullptr, nonce.data(), 0) == 1 &&
         EVP_CipherUpdate(context, nullptr, &written, aad.data(), static_cast<int>(aad.size())) == 1 &&
         EVP_CipherUpdate(context, plaintext, &written, ciphertext.data(), static_cast<int>(ciphertext.size())) == 1 &&
         EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag.size()),
                             const_cast<std::uint8_t*>(tag.data())) == 1 &&
         EVP_CipherFinal_ex(context, plaintext + written, &written) == 1;
}

Status fill_random(std::span<std::uint8_t> bytes) {
  // RAND_bytes answers 1 only on success, and anything else becomes the fixed failure text.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return fail(std::string(kRandomFailedText));
  return {};
}

}  // namespace proof_format
