/*
 * Checks the session-name allow list, a write, replace and remove round trip against the scripted
 * store, and the sentence that each failing keyring call returns.
 */
#include "keys/session_items.h"

#include <gtest/gtest.h>

#include "keys/scripted_key_store.h"

namespace zd {
namespace {

using testing::KeyStoreCall;
using testing::ScriptedKeyStore;

TEST(SessionItems, OnlyTheSessionNamesAreReachable) {
  for (const char* name :
       {"zizarodudava-desktop-auth", "zizarodudava-desktop-auth-user", "zizarodudava-desktop-auth-code-verifier"})
    EXPECT_TRUE(is_session_item_name(name)) << name;
  // Near misses must all be refused because the match is exact: a trailing space, another capital,
  // another suffix, a bare prefix.
  for (const char* name : {"", "zizarodudava-desktop-auth ", "Zizarodudava-desktop-auth", "zizarodudava-desktop-auth-x",
                           "signing-key", "zizarodudava-desktop"})
    EXPECT_FALSE(is_session_item_name(name)) << name;
}

TEST(SessionItems, WriteReadReplaceRemove) {
  ScriptedKeyStore store;
  EXPECT_EQ(read_session_item(store, kSessionItemName).value(), std::nullopt);
  ASSERT_TRUE(write_session_item(store, kSessionItemName, R"({"access_token":"a"})"));
  // The second write replaces the first, so only the later token is read back.
  ASSERT_TRUE(write_session_item(store, kSessionItemName, R"({"access_token":"b"})"));
  EXPECT_EQ(read_session_item(store, kSessionItemName).value(), R"({"access_token":"b"})");
  EXPECT_EQ(store.item(std::string(kSessionItemName))->label, "ZizaroduDava sign-in session");
  ASSERT_TRUE(remove_session_item(store, kSessionItemName));
  // Removing twice succeeds: the second call finds nothing, and that counts as done.
  ASSERT_TRUE(remove_session_item(store, kSessionItemName));
  EXPECT_EQ(read_session_item(store, kSessionItemName).value(), std::nullopt);
}

TEST(SessionItems, KeyringFailuresAnswerTheirSentence) {
  ScriptedKeyStore store;
  const std::string name(kSessionItemName);
  store.fail(KeyStoreCall::kRead, name, kKeychainNotAvailable);
  // The sentence ends with the raw status number that the store answered.
  EXPECT_EQ(read_session_item(store, name).error(), "The sign-in session could not be kept in the keyring. (Keyring error -25291)");
  // Each fail entry answers one call only; the failed add leaves no item behind.
  store.fail(KeyStoreCall::kAdd, name, kKeychainInteractionNotAllowed);
  EXPECT_FALSE(write_session_item(store, name, "x"));
  EXPECT_FALSE(store.item(name));
  store.fail(KeyStoreCall::kDelete, name, kKeychainAuthFailed);
  EXPECT_EQ(remove_session_item(store, name).error(), "The sign-in session could not be kept in the keyring. (Keyring error -25293)");
}

}  // namespace
}  // namespace zd
