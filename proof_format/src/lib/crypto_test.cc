/*
 * Checks the primitives against known vectors and against OpenSSL's own one-pass PBKDF2. The
 * stepped derivation is tried at iteration counts around the step size: it must give equal keys,
 * report progress at exactly the expected points, and stop at the first refusal. The cipher test
 * shows that changed associated data or a changed nonce fails authentication, and that opening in
 * place works.
 */
#include "proof_format/src/lib/crypto.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>

#include "base/hex.h"
#include "proof_format/src/lib/format.h"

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

// OpenSSL's own PBKDF2 in one pass, which refuses a count of 0.
ChunkKey one_pass_key(std::string_view password, std::span<const std::uint8_t> salt, std::uint64_t iterations) {
  ChunkKey key{};
  // The count is raised to 1 before the cast, the same floor derive_key applies, so a count of 0
  // can be compared too.
  const bool derived =
      PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                        static_cast<int>(std::max<std::uint64_t>(iterations, 1)), EVP_sha256(),
                        static_cast<int>(key.size()), key.data()) == 1;
  EXPECT_TRUE(derived);
  return key;
}

TEST(DeriveKey, InStepsDerivesWhatOnePassDerives) {
  const auto salt = bytes("sixteen byte salt");
  // The counts straddle the step size: exactly one step and one past it expect no progress call,
  // while two steps plus seven expect two calls.
  for (const std::uint64_t rounds : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3},
                                     std::uint64_t{kDefaultIterations}, kRoundsPerDerivationStep,
                                     kRoundsPerDerivationStep + 1, 2 * kRoundsPerDerivationStep + 7}) {
    std::vector<std::uint64_t> told;
    const auto key = derive_key_in_steps("password", salt, rounds, [&](std::uint64_t done, std::uint64_t total) {
      EXPECT_EQ(total, rounds);
      told.push_back(done);
      return true;
    });
    ASSERT_TRUE(key && *key) << rounds;
    EXPECT_EQ(**key, one_pass_key("password", salt, rounds)) << rounds;
    // Told after each whole step that leaves rounds to go, and never about the last.
    std::vector<std::uint64_t> steps;
    // The expected report points are kRoundsPerDerivationStep+1, then one step size further each
    // time, while still below the total.
    for (std::uint64_t done = kRoundsPerDerivationStep + 1; done < rounds; done += kRoundsPerDerivationStep) {
      steps.push_back(done);
    }
    EXPECT_EQ(told, steps) << rounds;
  }
}

TEST(DeriveKey, StopsAtTheFirstStepItsProgressRefuses) {
  std::uint64_t calls = 0;
  // UINT32_MAX rounds would run long, but the second call, at done = 2*kRoundsPerDerivationStep+1,
  // is refused, so the run stops there.
  const auto key = derive_key_in_steps("password", bytes("salt"), UINT32_MAX, [&](std::uint64_t done, std::uint64_t) {
    ++calls;
    return done < 2 * kRoundsPerDerivationStep;
  });
  ASSERT_TRUE(key);
  // A stopped derivation is a successful result that holds no key, not an error.
  EXPECT_FALSE(*key);
  EXPECT_EQ(calls, 2u);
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
  // Changing a single byte of the associated data must break authentication.
  aad[18] = 1;
  EXPECT_FALSE(cipher.open(nonce, aad, sealed, tag, opened.data()));
  aad[18] = 0;
  // A different nonce fails too, even though the key, data and tag are unchanged.
  EXPECT_FALSE(cipher.open(chunk_nonce(2), aad, sealed, tag, opened.data()));
  // Opening in place, as the reader does.
  ASSERT_TRUE(cipher.open(nonce, aad, sealed, tag, sealed.data()));
  EXPECT_EQ(sealed, plaintext);
}

}  // namespace
}  // namespace proof_format
