/*
 * Exercises SecretServiceStore against a running Secret Service through the keychain helpers and
 * the session, wrap-key and signing-key helpers built on them, then checks what reached the
 * keyring by reading it back with libsecret directly. Each test works on its own account name so
 * items from different tests never meet. The two last suites need an environment of their own: one
 * locks the keyring for the rest of the session, the other runs with no session bus at all.
 * stored_label rebuilds the store's schema and attributes by hand, so a change to either in the
 * store must be made here too.
 */
#include "platform/linux/secret_service_store.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "base/testing/temp_dir.h"
#include "keys/keychain.h"
#include "keys/original_key_file.h"
#include "keys/original_wrap_key.h"
#include "keys/session_items.h"
#include "keys/signing_key.h"
#include "keys/signing_key_replacement.h"
#include "platform/scripted_dialogs.h"

namespace zd {
namespace {

// The label the keyring holds for an item of ours, read with libsecret directly.
std::string stored_label(const std::string& account) {
  // The schema name and its two string attributes are rebuilt by hand. With SECRET_SCHEMA_NONE the
  // schema name also takes part in matching, so a different name or attribute set would find
  // nothing and the label would come back empty.
  SecretSchema* schema = secret_schema_new("com.quorvane.file", SECRET_SCHEMA_NONE, "service",
                                           SECRET_SCHEMA_ATTRIBUTE_STRING, "account", SECRET_SCHEMA_ATTRIBUTE_STRING,
                                           nullptr);
  GHashTable* attributes =
      secret_attributes_build(schema, "service", "com.quorvane.file", "account", account.c_str(), nullptr);
  // SECRET_SEARCH_ALL returns every matching item, not just the first, so the count check below
  // can catch a duplicate item.
  GList* items = secret_service_search_sync(nullptr, schema, attributes, SECRET_SEARCH_ALL, nullptr, nullptr);
  std::string label;
  // Only the first item's label is read; when nothing matched, the label stays empty.
  if (items != nullptr) {
    gchar* text = secret_item_get_label(SECRET_ITEM(items->data));
    label = text;
    g_free(text);
  }
  // The count is checked even when the search found nothing (g_list_length of a null list is 0),
  // so a missing item fails the test instead of only returning "".
  EXPECT_EQ(g_list_length(items), 1u) << account;
  g_list_free_full(items, g_object_unref);
  g_hash_table_unref(attributes);
  secret_schema_unref(schema);
  return label;
}

// The label only matters when the store creates an item; the first test shows that a later write
// keeps the label the item was created with.
KeychainQuery labelled_query(const std::string& account, const std::string& label) {
  KeychainQuery query = generic_password_query(account);
  set_item_label(query, label);
  return query;
}

// Runs one item through its whole life: absent, created by a write, updated by a second write,
// refused by an add-only call, deleted, then a second delete.
TEST(SecretServiceStore, StoresReadsReplacesAndDeletes) {
  SecretServiceStore store;
  const std::string account = "test-store-read-replace-delete";
  // Holds zero bytes and bytes above 0x7f, so the secret must round-trip as raw binary and not as
  // a C string.
  const std::vector<std::uint8_t> first = {0, 1, 2, 0xff, 0, 0x80};
  const std::vector<std::uint8_t> second(32, 0xab);

  EXPECT_EQ(keychain_read(store, generic_password_query(account)).error(), kKeychainItemNotFound);
  EXPECT_EQ(keychain_write(store, first, labelled_query(account, "First label")), kKeychainSuccess);
  EXPECT_EQ(keychain_read(store, generic_password_query(account)), first);

  // Writing again replaces the data of the same item; its label stays.
  EXPECT_EQ(keychain_write(store, second, labelled_query(account, "Second label")), kKeychainSuccess);
  EXPECT_EQ(keychain_read(store, generic_password_query(account)), second);
  EXPECT_EQ(stored_label(account), "First label");

  // keychain_add is add-only: on an existing item it reports kKeychainDuplicateItem and leaves the
  // stored data (second) unchanged.
  EXPECT_EQ(keychain_add(store, first, labelled_query(account, "Third label")), kKeychainDuplicateItem);
  EXPECT_EQ(keychain_read(store, generic_password_query(account)), second);

  EXPECT_EQ(keychain_delete(store, generic_password_query(account)), kKeychainSuccess);
  EXPECT_EQ(keychain_read(store, generic_password_query(account)).error(), kKeychainItemNotFound);
  // Deleting an item that is already gone reports kKeychainItemNotFound, not success.
  EXPECT_EQ(keychain_delete(store, generic_password_query(account)), kKeychainItemNotFound);
}

// The session JSON holds a non-ASCII address and must come back byte for byte. After removal,
// reading succeeds with nullopt, so an absent session is not an error.
TEST(SecretServiceStore, KeepsThePagesSessionAsText) {
  SecretServiceStore store;
  const std::string session = R"({"access_token":"eyJ.x.y","refresh_token":"r","user":{"email":"ü@example.com"}})";
  ASSERT_TRUE(write_session_item(store, kSessionItemName, session));
  EXPECT_EQ(read_session_item(store, kSessionItemName).value(), session);
  EXPECT_EQ(stored_label(std::string(kSessionItemName)), "ZizaroduDava sign-in session");
  ASSERT_TRUE(remove_session_item(store, kSessionItemName));
  EXPECT_EQ(read_session_item(store, kSessionItemName).value(), std::nullopt);
}

// A zero-length secret is stored as an item and reads back as an empty vector, not as
// kKeychainItemNotFound.
TEST(SecretServiceStore, AnEmptySecretReadsAsEmptyBytes) {
  SecretServiceStore store;
  ASSERT_EQ(keychain_write(store, {}, labelled_query("test-empty", "Empty")), kKeychainSuccess);
  const auto read = keychain_read(store, generic_password_query("test-empty"));
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(read->empty());
}

// Four threads write to one account at once. The store's mutex serialises the search-then-create,
// so exactly one item must result, whichever write came last.
TEST(SecretServiceStore, KeepsOneItemUnderConcurrentWriters) {
  SecretServiceStore store;
  std::vector<std::thread> threads;
  for (std::uint8_t i = 0; i < 4; ++i) {
    threads.emplace_back([&store, i] {
      EXPECT_EQ(keychain_write(store, std::vector<std::uint8_t>(8, i), labelled_query("test-concurrent", "C")),
                kKeychainSuccess);
    });
  }
  for (auto& thread : threads) thread.join();
  const auto read = keychain_read(store, generic_password_query("test-concurrent"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), 8u);
  // The return value is ignored; only the helper's expectation of exactly one matching item
  // matters here.
  stored_label("test-concurrent");  // exactly one item
}

// original_wrap_key creates the key on its first call and must return the same key on the second;
// write_original_key and open_original_key then round-trip the text through the temporary folder.
TEST(SecretServiceStore, KeepsTheWrapKeyAndOpensOriginalKeys) {
  SecretServiceStore store;
  const auto key = original_wrap_key(store);
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(original_wrap_key(store), *key);
  EXPECT_EQ(stored_label("archive-original-key-v1"), "ZizaroduDava original wrap key");

  testing::TempDir dir;
  ASSERT_TRUE(write_original_key(store, dir.path(), "unlock key"));
  EXPECT_EQ(open_original_key(store, dir.path()), "unlock key");
}

// Before any key exists the status is nullopt. signing_key_or_create must be stable across calls,
// and its address must match the one derived with proof_format::signer_address.
TEST(SecretServiceStore, CreatesReportsAndReplacesTheSigningKey) {
  SecretServiceStore store;
  EXPECT_EQ(signing_key_status(store), std::nullopt);
  const auto key = signing_key_or_create(store);
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(signing_key_or_create(store), *key);
  EXPECT_EQ(stored_label("proof-signing-key-v2"), "ZizaroduDava proof signing key");
  const auto status = signing_key_status(store);
  ASSERT_TRUE(status && *status);
  EXPECT_EQ((*status)->address, proof_format::signer_address(*key));

  // The single scripted answer confirms the replacement prompt; an answer of any other kind would
  // leave that dialog unanswered.
  ScriptedDialogs dialogs({ScriptedAnswer::confirm(true)});
  const auto replaced = replace_signing_key(store, dialogs);
  ASSERT_TRUE(replaced) << replaced.error();
  ASSERT_TRUE(*replaced);
  EXPECT_EQ((*replaced)->previous_address, (*status)->address);
  EXPECT_NE((*replaced)->address, (*status)->address);
  EXPECT_EQ(signing_key_status(store).value()->address, (*replaced)->address);
  // The "-next" item used during replacement must not be left behind once the replacement
  // succeeds.
  EXPECT_EQ(keychain_read(store, generic_password_query("proof-signing-key-v2-next")).error(), kKeychainItemNotFound);
}

// Run in a session of its own: it locks the keyring for good.
TEST(SecretServiceStoreLocked, NeverPromptReadsFailWithoutUnlocking) {
  // The key is created while the keyring is still unlocked, so the reads below have an item to
  // find.
  SecretServiceStore store;
  ASSERT_TRUE(signing_key_or_create(store));

  // SECRET_SERVICE_LOAD_COLLECTIONS makes secret_service_get_collections return the loaded
  // collections, so all of them can be locked.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, nullptr);
  // Items the shared connection holds go stale once locked; the store must not rely on them.
  ASSERT_TRUE(signing_key_status(store));
  ASSERT_NE(service, nullptr);
  GList* collections = secret_service_get_collections(service);
  // secret_service_lock_sync returns how many objects it locked; at least one must have been
  // locked for the checks below to mean anything.
  ASSERT_GE(secret_service_lock_sync(service, collections, nullptr, nullptr, nullptr), 1);
  g_list_free_full(collections, g_object_unref);
  g_object_unref(service);

  // With the keyring locked, both reading and creating must fail with the no-interaction text
  // instead of prompting the user to unlock.
  const std::string locked_text = keychain_error_text(kKeychainInteractionNotAllowed);
  EXPECT_EQ(signing_key_status(store).error(), locked_text);
  EXPECT_EQ(signing_key_or_create(store).error(), locked_text);
}

// Run without a session bus: no keyring answers, and nothing falls back to a file.
TEST(SecretServiceStoreNoService, ReportsTheKeyringAsUnavailable) {
  // XDG_DATA_HOME points at an empty temporary folder. The final check that it is still empty
  // shows that nothing was written to a file in place of the keyring.
  testing::TempDir home;
  ASSERT_EQ(setenv("XDG_DATA_HOME", home.path().c_str(), 1), 0);
  SecretServiceStore store;
  EXPECT_EQ(keychain_read(store, generic_password_query("any")).error(), kKeychainNotAvailable);
  EXPECT_EQ(keychain_write(store, std::vector<std::uint8_t>{1}, generic_password_query("any")), kKeychainNotAvailable);
  EXPECT_EQ(signing_key_or_create(store).error(), keychain_error_text(kKeychainNotAvailable));
  EXPECT_EQ(original_wrap_key(store).error(), keychain_error_text(kKeychainNotAvailable));
  EXPECT_TRUE(testing::list_folder(home.path()).empty());
}

}  // namespace
}  // namespace zd
