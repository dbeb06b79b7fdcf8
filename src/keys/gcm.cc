/*
 * Wraps the OpenSSL EVP interface for one-shot AES-256-GCM sealing and opening with no associated
 * data. start checks the key and nonce lengths and returns either an initialised context or an
 * empty one. gcm_seal and gcm_open each run a single update and a final on that context, and
 * CipherContext frees it on every return path. Every failure, from a length check to a tag that
 * does not match, becomes nullopt with no detail.
 */
#include "keys/gcm.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace zd {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// OpenSSL counts lengths in int; larger inputs are refused rather than cut.
bool fits_int(std::size_t n) { return n <= static_cast<std::size_t>(INT_MAX); }

CipherContext start(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce, bool encrypt) {
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  // An empty pointer that still carries the deleter signals failure, which callers test with
  // !context.
  if (!context || key.size() != kGcmKeyBytes || nonce.size() != kGcmNonceBytes) return {nullptr, &EVP_CIPHER_CTX_free};
  const int ok = encrypt ? EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data())
                         : EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
  if (ok != 1) return {nullptr, &EVP_CIPHER_CTX_free};
  return context;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> gcm_seal(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                                                  std::span<const std::uint8_t> plaintext) {
  if (!fits_int(plaintext.size())) return std::nullopt;
  const CipherContext context = start(key, nonce, true);
  if (!context) return std::nullopt;
  // GCM ciphertext is as long as the plaintext, and the 16-byte tag fills the last bytes of the
  // buffer.
  std::vector<std::uint8_t> sealed(plaintext.size() + kGcmTagBytes);
  int written = 0;
  // Empty plaintext skips the update, but the final still computes the tag, so 0 bytes in gives 16
  // bytes out.
  if (!plaintext.empty() && EVP_EncryptUpdate(context.get(), sealed.data(), &written, plaintext.data(),
                                              static_cast<int>(plaintext.size())) != 1)
    return std::nullopt;
  int final_bytes = 0;
  // The final call writes at offset `written`, after the ciphertext.
  if (EVP_EncryptFinal_ex(context.get(), sealed.data() + written, &final_bytes) != 1) return std::nullopt;
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kGcmTagBytes),
                          sealed.data() + plaintext.size()) != 1)
    return std::nullopt;
  return sealed;
}

std::optional<std::vector<std::uint8_t>> gcm_open(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                                                  std::span<const std::uint8_t> sealed) {
  // Checked before splitting, so `sealed.size() - kGcmTagBytes` below cannot wrap.
  if (sealed.size() < kGcmTagBytes || !fits_int(sealed.size())) return std::nullopt;
  const CipherContext context = start(key, nonce, false);
  if (!context) return std::nullopt;
  const auto ciphertext = sealed.first(sealed.size() - kGcmTagBytes);
  // Copied because EVP_CIPHER_CTX_ctrl takes a non-const pointer.
  std::vector<std::uint8_t> tag(sealed.end() - kGcmTagBytes, sealed.end());
  std::vector<std::uint8_t> plaintext(ciphertext.size());
  int written = 0;
  if (!ciphertext.empty() && EVP_DecryptUpdate(context.get(), plaintext.data(), &written, ciphertext.data(),
                                               static_cast<int>(ciphertext.size())) != 1)
    return std::nullopt;
  // The expected tag must be set before the final call, which is where authentication is checked.
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kGcmTagBytes), tag.data()) != 1)
    return std::nullopt;
  int final_bytes = 0;
  // On a tag mismatch this fails, and the plaintext already written is dropped with the vector.
  if (EVP_DecryptFinal_ex(context.get(), plaintext.data() + written, &final_bytes) != 1) return std::nullopt;
  return plaintext;
}

}  // namespace zd
