#include "proof_format/src/lib/crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <algorithm>

namespace proof_format {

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

Result<ChunkKey> derive_key(std::string_view password, std::span<const std::uint8_t> salt, std::uint64_t iterations) {
  static constexpr std::string_view kFailedText = "The unlock key could not be turned into a key.";
  std::unique_ptr<EVP_KDF, void (*)(EVP_KDF*)> kdf(EVP_KDF_fetch(nullptr, "PBKDF2", nullptr), EVP_KDF_free);
  if (!kdf) return fail(std::string(kFailedText));
  std::unique_ptr<EVP_KDF_CTX, void (*)(EVP_KDF_CTX*)> context(EVP_KDF_CTX_new(kdf.get()), EVP_KDF_CTX_free);
  if (!context) return fail(std::string(kFailedText));
  // OpenSSL refuses a count of 0; PBKDF2 computes its first round whatever the count says.
  std::uint64_t rounds = std::max<std::uint64_t>(iterations, 1);
  char digest_name[] = "SHA256";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, const_cast<char*>(password.data()), password.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<std::uint8_t*>(salt.data()), salt.size()),
      OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_ITER, &rounds),
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest_name, 0),
      OSSL_PARAM_construct_end(),
  };
  ChunkKey key{};
  if (EVP_KDF_derive(context.get(), key.data(), key.size(), params) != 1) return fail(std::string(kFailedText));
  return key;
}

ChunkCipher::ChunkCipher(const ChunkKey& key) : context_(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free) {
  ready_ = context_ && EVP_CipherInit_ex(context_.get(), EVP_aes_256_gcm(), nullptr, key.data(), nullptr, 1) == 1;
}

bool ChunkCipher::seal(const Nonce& nonce, const ChunkAad& aad, std::span<const std::uint8_t> plaintext,
                       std::uint8_t* ciphertext, Tag& tag) {
  EVP_CIPHER_CTX* context = context_.get();
  int written = 0;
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
  return ready_ && EVP_CipherInit_ex(context, nullptr, nullptr, nullptr, nonce.data(), 0) == 1 &&
         EVP_CipherUpdate(context, nullptr, &written, aad.data(), static_cast<int>(aad.size())) == 1 &&
         EVP_CipherUpdate(context, plaintext, &written, ciphertext.data(), static_cast<int>(ciphertext.size())) == 1 &&
         EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag.size()),
                             const_cast<std::uint8_t*>(tag.data())) == 1 &&
         EVP_CipherFinal_ex(context, plaintext + written, &written) == 1;
}

Status fill_random(std::span<std::uint8_t> bytes) {
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return fail(std::string(kRandomFailedText));
  return {};
}

}  // namespace proof_format
