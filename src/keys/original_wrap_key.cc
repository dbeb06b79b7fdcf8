/*
 * Gives the 32-byte AES-256-GCM key that seals original.key files. It reads the key from the key
 * store or, when no such item exists, creates it once. The mutex covers concurrent first uses in
 * this process, and add-only creation covers another process adding the key meanwhile.
 */
#include "keys/original_wrap_key.h"

#include <mutex>
#include <string_view>

#include "keys/gcm.h"
#include "keys/keychain.h"
#include "keys/secure_random.h"

namespace zd {
namespace {

constexpr std::string_view kAccount = "archive-original-key-v1";
constexpr std::string_view kWrapKeyLabel = "ZizaroduDava original wrap key";
constexpr std::string_view kNotValidText = "The original-wrap key in the keyring is not valid.";
constexpr std::string_view kNotSavedText = "The original-wrap key could not be saved.";

// Serialises read-or-create, so two first uses at the same moment end with one key.
std::mutex wrap_key_mutex;

KeychainQuery wrap_key_query() {
  KeychainQuery query = generic_password_query(kAccount);
  push_query_pair(query, QueryKey::kUseDataProtectionKeychain, true);
  return query;
}

// The extra pairs apply only to the new item: bound to this device, not synchronised, labelled.
// Reads search without them.
KeychainQuery wrap_key_creation_query() {
  KeychainQuery query = wrap_key_query();
  set_access_control(query, device_only_access());
  push_query_pair(query, QueryKey::kSynchronizable, false);
  set_item_label(query, kWrapKeyLabel);
  return query;
}

Result<std::vector<std::uint8_t>> key_from_read(std::expected<std::vector<std::uint8_t>, KeychainStatus> read) {
  if (!read) return fail(keychain_error_text(read.error()));
  // An item of any other length is refused and left as it is.
  if (read->size() != kGcmKeyBytes) return fail(std::string(kNotValidText));
  return std::move(*read);
}

}  // namespace

Result<std::vector<std::uint8_t>> original_wrap_key(KeyStore& store) {
  const std::lock_guard lock(wrap_key_mutex);
  auto read = keychain_read(store, wrap_key_query());
  // Any read failure other than a missing item, such as a locked keyring, is reported without
  // creating a key.
  if (read || read.error() != kKeychainItemNotFound) return key_from_read(std::move(read));

  auto fresh = secure_random_bytes(kGcmKeyBytes);
  if (!fresh) return fail(std::string(kNotSavedText));
  // Add-only: a key that appeared meanwhile may already wrap originals, so it is used and never replaced.
  const KeychainStatus added = keychain_add(store, *fresh, wrap_key_creation_query());
  // The item appeared after the read, so the stored key is read again and returned in place of the
  // fresh one.
  if (added == kKeychainDuplicateItem) return key_from_read(keychain_read(store, wrap_key_query()));
  if (added != kKeychainSuccess) return fail(std::string(kNotSavedText));
  return std::move(*fresh);
}

}  // namespace zd
