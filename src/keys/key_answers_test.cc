/*
 * Compares each answer's exact text, which pins both the key order and how absent values are
 * written.
 */
#include "keys/key_answers.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

TEST(KeyAnswers, WriteTheirKeysInOrderAndNullsAsNull) {
  EXPECT_EQ(signing_key_status_json(std::nullopt), "null");
  EXPECT_EQ(signing_key_status_json(SigningKeyStatus{"0xabc", SigningKeyStore::kProtected}),
            R"({"address":"0xabc","store":"protected"})");
  EXPECT_EQ(signing_key_replacement_json(std::nullopt), "null");
  // A replacement with no previous key keeps the previousAddress key, set to null, rather than
  // dropping it.
  EXPECT_EQ(signing_key_replacement_json(SigningKeyReplacement{std::nullopt, "0xnew", SigningKeyStore::kProtected}),
            R"({"previousAddress":null,"address":"0xnew","store":"protected"})");
  EXPECT_EQ(signing_key_replacement_json(SigningKeyReplacement{"0xold", "0xnew", SigningKeyStore::kProtected}),
            R"({"previousAddress":"0xold","address":"0xnew","store":"protected"})");
  // The four strings land in field order: install id, platform, app version, public key.
  EXPECT_EQ(device_identity_json({"id-1", "linux", "0.1.5", "0xabc"}),
            R"({"installId":"id-1","platform":"linux","appVersion":"0.1.5","publicKey":"0xabc"})");
}

}  // namespace
}  // namespace zd
