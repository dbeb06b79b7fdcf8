#include "proof_format/src/lib/crypto.h"

#include <gtest/gtest.h>

#include "base/hex.h"

namespace proof_format {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(DeriveKey, MatchesPublishedPbkdf2Vector) {
  // RFC 7914, section 11: PBKDF2-HMAC-SHA256("passwd", "salt", 1), first 32 bytes.
  EXPECT_EQ(zd::to_hex(*derive_key("passwd", bytes("salt"), 1)),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
}

TEST(DeriveKey, ZeroIterationsDeriveLikeOne) {
  EXPECT_EQ(*derive_key("key", bytes("salt"), 0), *derive_key("key", bytes("salt"), 1));
  EXPECT_NE(*derive_key("key", bytes("salt"), 1), *derive_key("key", bytes("salt"), 2));
}

TEST(DeriveKey, AcceptsEmptyPasswordAndSalt) {
  const auto key = derive_key("", {}, 1);
  ASSERT_TRUE(key);
  EXPECT_NE(*key, *derive_key(" ", {}, 1));
}

TEST(Sha256, MatchesPublishedVectors) {
  EXPECT_EQ(zd::to_hex(sha256({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  Sha256 streamed;
  streamed.update(bytes("a"));
  streamed.update(bytes("bc"));
  EXPECT_EQ(zd::to_hex(streamed.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ChunkCipher, OpensOnlyWhatItSealedUnderTheSameNonceAndData) {
  const ChunkKey key{};
  ChunkCipher cipher(key);
  const Nonce nonce = chunk_nonce(1);
  ChunkAad aad{};
  const auto plaintext = bytes("media bytes");
  std::vector<std::uint8_t> sealed(plaintext.size());
  Tag tag{};
  ASSERT_TRUE(cipher.seal(nonce, aad, plaintext, sealed.data(), tag));
  EXPECT_NE(sealed, plaintext);

  std::vector<std::uint8_t> opened(sealed.size());
  ASSERT_TRUE(cipher.open(nonce, aad, sealed, tag, opened.data()));
  EXPECT_EQ(opened, plaintext);
  aad[18] = 1;
  EXPECT_FALSE(cipher.open(nonce, aad, sealed, tag, opened.data()));
  aad[18] = 0;
  EXPECT_FALSE(cipher.open(chunk_nonce(2), aad, sealed, tag, opened.data()));
  // Opening in place, as the reader does.
  ASSERT_TRUE(cipher.open(nonce, aad, sealed, tag, sealed.data()));
  EXPECT_EQ(sealed, plaintext);
}

}  // namespace
}  // namespace proof_format
