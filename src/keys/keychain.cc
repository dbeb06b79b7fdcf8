/*
 * Wraps the KeyStore item calls. Reads and deletes pass the query straight through, adds append
 * the value as a kValueData pair, and a write falls back from add to update on a duplicate;
 * failures become a user sentence ending in the numeric status.
 */
#include "keys/keychain.h"

#include <string_view>

namespace zd {

std::expected<std::vector<std::uint8_t>, KeychainStatus> keychain_read(KeyStore& store, KeychainQuery query) {
  return store.copy_item_data(query);
}

namespace {

// Copies the bytes so the query owns them; as the last pair pushed, this is what keychain_write
// later splits off.
void push_value(KeychainQuery& query, std::span<const std::uint8_t> value) {
  push_query_pair(query, QueryKey::kValueData, std::vector<std::uint8_t>(value.begin(), value.end()));
}

}  // namespace

KeychainStatus keychain_add(KeyStore& store, std::span<const std::uint8_t> value, KeychainQuery query) {
  push_value(query, value);
  return store.add_item(query);
}

KeychainStatus keychain_write(KeyStore& store, std::span<const std::uint8_t> value, KeychainQuery query) {
  push_value(query, value);
  const KeychainStatus added = store.add_item(query);
  // Success and every failure other than a duplicate go back unchanged; only an existing item
  // leads to an update.
  if (added != kKeychainDuplicateItem) return added;
  KeychainQuery changes;
  // The last pair is the kValueData just pushed, so it becomes the only change and the remaining
  // pairs name the item.
  changes.pairs.push_back(std::move(query.pairs.back()));
  query.pairs.pop_back();
  return store.update_item(query, changes);
}

KeychainStatus keychain_delete(KeyStore& store, KeychainQuery query) { return store.delete_item(query); }

std::string keychain_error_text(KeychainStatus status) {
  std::string_view sentence;
  switch (status) {
    case kKeychainInteractionNotAllowed:
      sentence = "The keyring is locked or cannot ask you right now. Unlock your computer, then try again.";
      break;
    case kKeychainUserCanceled:
      sentence = "Keyring access was cancelled.";
      break;
    case kKeychainAuthFailed:
      sentence = "Keyring access was denied.";
      break;
    case kKeychainNotAvailable:
      sentence = "The keyring is not available right now.";
      break;
    case kKeychainMissingEntitlement:
      sentence =
          "This copy of ZizaroduDava is not allowed to use its keyring item. Reinstall ZizaroduDava from the official "
          "download.";
      break;
    default:
      sentence = "The signing key in the keyring could not be read.";
      break;
  }
  // Example: -128 gives the cancelled sentence, the fixed closing sentence, then "(Keyring error
  // -128)".
  return std::string(sentence) + " ZizaroduDava did not create or replace your signing key. (Keyring error " +
         std::to_string(status) + ")";
}

}  // namespace zd
