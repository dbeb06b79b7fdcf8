/*
 * Checks the Keccak-256 helpers against fixed digests. keccak256 is tested on two short inputs,
 * and eip191_digest is tested against keccak256 of the prefixed message, which the test builds out
 * by hand.
 */
#include "proof_format/src/sign/keccak.h"

#include <gtest/gtest.h>

#include <string_view>

#include "base/hex.h"
#include "proof_format/src/lib/crypto.h"

namespace proof_format {
namespace {

// Views the characters of `text` as bytes without copying, so the span is only valid while the
// viewed characters are.
std::span<const std::uint8_t> keccak_input(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Keccak256, IsEthereumsKeccakNotSha3) {
  EXPECT_EQ(zd::to_hex(keccak256(keccak_input(""))), "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470");
  EXPECT_EQ(zd::to_hex(keccak256(keccak_input("abc"))), "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45");
}

TEST(Eip191Digest, HashesThePersonalMessageOfThe32Bytes) {
  const Sha256Digest hash = sha256({});
  // The same digest written out: 0x19, the prefix, the hash's raw bytes.
  const std::string message = std::string("\x19") + "Ethereum Signed Message:\n32" +
                              std::string(reinterpret_cast<const char*>(hash.data()), hash.size());
  // 1 byte 0x19, 27 bytes of prefix text ending in "32", and 32 digest bytes make 60; building the
  // string from pointer and size keeps any zero byte in the digest.
  ASSERT_EQ(message.size(), 60u);
  EXPECT_EQ(eip191_digest(hash), keccak256(keccak_input(message)));
  EXPECT_EQ(zd::to_hex(eip191_digest(hash)), "e7790e3c19fdf358d27faf134cf8407a2fd904452a1c4894f315dac65405173f");
}

}  // namespace
}  // namespace proof_format
