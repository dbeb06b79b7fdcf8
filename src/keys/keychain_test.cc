/*
 * Checks that each known key-store status gets its own sentence and everything else gets the
 * default. Also checks that keychain_write adds once and afterwards replaces only the data of the
 * existing item, while keychain_add leaves that item alone.
 */
#include "keys/keychain.h"

#include <gtest/gtest.h>

#include "keys/scripted_key_store.h"

namespace zd {
namespace {

TEST(KeychainErrorText, HasASentencePerKnownStatusAndADefault) {
  const std::string closing = " ZizaroduDava did not create or replace your signing key. (Keyring error ";
  const struct {
    KeychainStatus status;
    std::string sentence;
  } cases[] = {
      {-25308, "The keyring is locked or cannot ask you right now. Unlock your computer, then try again."},
      {-128, "Keyring access was cancelled."},
      {-25293, "Keyring access was denied."},
      {-25291, "The keyring is not available right now."},
      {-34018,
       "This copy of ZizaroduDava is not allowed to use its keyring item. Reinstall ZizaroduDava from the official "
       "download."},
      {-50, "The signing key in the keyring could not be read."},
      {-25300, "The signing key in the keyring could not be read."},
      {-25299, "The signing key in the keyring could not be read."},
      {-26276, "The signing key in the keyring could not be read."},
      {7, "The signing key in the keyring could not be read."},
  };
  // Bad parameter, not found, duplicate, internal and the unlisted 7 all fall to the default
  // sentence; each ends with the status in decimal.
  for (const auto& c : cases) {
    EXPECT_EQ(keychain_error_text(c.status), c.sentence + closing + std::to_string(c.status) + ")");
  }
  // One answer written out whole, so the closing's spacing and parentheses are pinned apart from
  // the loop's own string building.
  EXPECT_EQ(keychain_error_text(-128),
            "Keyring access was cancelled. ZizaroduDava did not create or replace your signing key. (Keyring error -128)");
}

TEST(KeychainWrite, AddsThenUpdatesOnlyTheDataOfAnExistingItem) {
  testing::ScriptedKeyStore store;
  KeychainQuery query = generic_password_query("item");
  set_item_label(query, "first label");
  EXPECT_EQ(keychain_write(store, std::vector<std::uint8_t>{1, 2}, query), kKeychainSuccess);

  KeychainQuery again = generic_password_query("item");
  set_item_label(again, "second label");
  // The add meets a duplicate, so the new label never reaches the store: only the data changes,
  // through one update.
  EXPECT_EQ(keychain_write(store, std::vector<std::uint8_t>{3}, again), kKeychainSuccess);
  EXPECT_EQ(store.item("item")->data, std::vector<std::uint8_t>{3});
  EXPECT_EQ(store.item("item")->label, "first label");
  EXPECT_EQ(store.count(testing::KeyStoreCall::kUpdate, "item"), 1);

  // keychain_add never touches it.
  EXPECT_EQ(keychain_add(store, std::vector<std::uint8_t>{4}, generic_password_query("item")), kKeychainDuplicateItem);
  // The refused add leaves the data from the update in place.
  EXPECT_EQ(store.item("item")->data, std::vector<std::uint8_t>{3});
}

}  // namespace
}  // namespace zd
