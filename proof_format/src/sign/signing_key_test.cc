/*
 * Tests signing keys against fixed vectors. It checks the addresses of two private scalars, the
 * boundary at the group order and fresh key generation. It also checks one personal-message
 * signature, which must match byte for byte and recover to the signer's public key.
 */
#include "proof_format/src/sign/signing_key.h"

#include <gtest/gtest.h>

#include "base/hex.h"
#include "proof_format/src/sign/signature.h"

namespace proof_format {
namespace {

// Expects exactly 64 hex digits, which are decoded and copied over the zeroed array.
SigningKeyBytes key_from_hex(std::string_view hex) {
  SigningKeyBytes key{};
  std::ranges::copy(*zd::hex_decode(hex), key.begin());
  return key;
}

// The group order n is the first refused scalar, and n - 1 is the last accepted one.
constexpr std::string_view kGroupOrder = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141";
constexpr std::string_view kGroupOrderMinusOne = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140";

TEST(SignerAddress, MatchesPublishedAddresses) {
  EXPECT_EQ(signer_address(key_from_hex("0000000000000000000000000000000000000000000000000000000000000001")),
            "0x7e5f4552091a69125d5dfcb7b8c2659029395bdf");
  EXPECT_EQ(signer_address(key_from_hex("4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318")),
            "0x2c7536e3605d9c16a7a3d7b1898e529396a65c23");
}

TEST(ParseSigningKey, AcceptsOnlyScalarsBelowTheGroupOrder) {
  const std::string invalid(kInvalidSigningKeyText);
  EXPECT_EQ(parse_signing_key(SigningKeyBytes{}), std::unexpected(invalid));
  // n is refused by parse_signing_key and signer_address alike, with the same text.
  EXPECT_EQ(parse_signing_key(key_from_hex(kGroupOrder)), std::unexpected(invalid));
  EXPECT_EQ(signer_address(key_from_hex(kGroupOrder)), std::unexpected(invalid));
  EXPECT_TRUE(parse_signing_key(key_from_hex(kGroupOrderMinusOne)));
}

TEST(GenerateSigningKey, GivesDistinctValidKeys) {
  const auto first = generate_signing_key();
  const auto second = generate_signing_key();
  ASSERT_TRUE(first && second);
  // Two equal draws would point to a broken random source; by chance they are negligible.
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(parse_signing_key(*first));
}

TEST(SignDigest, MatchesAPublishedPersonalMessageSignature) {
  // web3's documented account signing "Some data": EIP-191 digest of a 9-byte message.
  const std::string message = std::string("\x19") + "Ethereum Signed Message:\n9Some data";
  const Keccak256Digest digest = keccak256({reinterpret_cast<const std::uint8_t*>(message.data()), message.size()});
  EXPECT_EQ(zd::to_hex(digest), "1da44b586eb0729ff70a73c326926f6ed5a25f5b056e7f47fbc6e58d86871655");
  const auto key = parse_signing_key(key_from_hex("4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318"));
  const auto signature = sign_digest(*key, digest);
  ASSERT_TRUE(signature);
  // Deterministic nonces fix the whole signature: 32 bytes of r, 32 bytes of s, then v = 0x1c,
  // which is 27 + recovery id 1.
  EXPECT_EQ(zd::to_hex(*signature),
            "b91467e570a6466aa9e9876cbcd013baba02900b8979d43fe208a4a4f339f5fd"
            "6007e74cd82e037b800186422fc2da167c747ef045e5d18a5f5d4300f8e1a029"
            "1c");
  // Recovery must give back the public key that parse_signing_key derived.
  EXPECT_EQ(recover_public_key(digest, *signature), key->public_key);
}

}  // namespace
}  // namespace proof_format
