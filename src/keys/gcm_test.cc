/*
 * Checks AES-256-GCM sealing against fixed vectors, and shows that opening fails on any altered
 * byte, a wrong key, input shorter than a tag, or a key that is not 32 bytes.
 */
#include "keys/gcm.h"

#include <gtest/gtest.h>

#include <string>

#include "base/hex.h"

namespace zd {
namespace {

// n zero bytes, for keys, nonces and plaintexts of a chosen length.
std::vector<std::uint8_t> zeros(std::size_t n) { return std::vector<std::uint8_t>(n, 0); }

// Published AES-256-GCM vectors: an all-zero key and nonce, with an empty and a 16-byte zero plaintext.
TEST(Gcm, MatchesPublishedVectors) {
  // With nothing to encrypt, the output is the 16-byte tag alone, 32 hex digits; with 16 bytes it
  // is ciphertext then tag, 64 digits.
  const auto empty = gcm_seal(zeros(32), zeros(12), {});
  ASSERT_TRUE(empty);
  EXPECT_EQ(to_hex(*empty), "530f8afbc74536b9a963b4f1c4cb738b");

  const auto block = gcm_seal(zeros(32), zeros(12), zeros(16));
  ASSERT_TRUE(block);
  EXPECT_EQ(to_hex(*block), "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
  EXPECT_EQ(gcm_open(zeros(32), zeros(12), *block), zeros(16));
}

TEST(Gcm, OpensOnlyWhatAuthenticates) {
  const std::vector<std::uint8_t> key(32, 7);
  const std::vector<std::uint8_t> nonce(12, 9);
  const std::vector<std::uint8_t> plain = {'s', 'e', 'c', 'r', 'e', 't'};
  const auto sealed = gcm_seal(key, nonce, plain);
  ASSERT_TRUE(sealed);
  ASSERT_EQ(sealed->size(), plain.size() + kGcmTagBytes);
  EXPECT_EQ(gcm_open(key, nonce, *sealed), plain);

  // Flipping the low bit of each byte in turn, ciphertext and tag alike, must make every open
  // fail.
  for (std::size_t i = 0; i < sealed->size(); ++i) {
    auto changed = *sealed;
    changed[i] ^= 0x01;
    EXPECT_FALSE(gcm_open(key, nonce, changed)) << "byte " << i;
  }
  std::vector<std::uint8_t> other_key = key;
  other_key[0] ^= 1;
  EXPECT_FALSE(gcm_open(other_key, nonce, *sealed));
  // Fifteen bytes cannot even hold the 16-byte tag.
  EXPECT_FALSE(gcm_open(key, nonce, std::span(*sealed).first(15)));
  EXPECT_FALSE(gcm_seal(zeros(31), nonce, plain));
  EXPECT_FALSE(gcm_open(zeros(33), nonce, *sealed));
}

}  // namespace
}  // namespace zd
