/*
 * Builds the two keyring queries for the signing-key items, and the read, check, overwrite and add
 * steps that the key loader and the replacement use. Writes carry the full attribute set, while
 * reads and deletes use the shorter query that refuses to prompt. Every write is followed by a
 * read-back through read_signing_item, so success means the keyring now returns the expected
 * bytes.
 */
#include "keys/signing_key_items.h"

#include <algorithm>

#include "keys/keychain.h"

namespace zd {
namespace {

constexpr std::string_view kSigningKeyLabel = "ZizaroduDava proof signing key";

// Used only when writing; searches use signing_item_query, which leaves out the access, sync and
// label pairs.
KeychainQuery signing_item_attributes(std::string_view account) {
  KeychainQuery query = generic_password_query(account);
  push_query_pair(query, QueryKey::kUseDataProtectionKeychain, true);
  set_access_control(query, device_only_access());
  push_query_pair(query, QueryKey::kSynchronizable, false);
  set_item_label(query, kSigningKeyLabel);
  return query;
}

}  // namespace

KeychainQuery signing_item_query(std::string_view account) {
  KeychainQuery query = generic_password_query(account);
  push_query_pair(query, QueryKey::kUseDataProtectionKeychain, true);
  push_query_pair(query, QueryKey::kUseAuthenticationUI, AuthenticationUi::kFail);
  return query;
}

Result<std::optional<std::vector<std::uint8_t>>> read_signing_item(KeyStore& store, std::string_view account) {
  auto read = keychain_read(store, signing_item_query(account));
  if (read) return std::optional(std::move(*read));
  if (read.error() == kKeychainItemNotFound) return std::optional<std::vector<std::uint8_t>>();
  return fail(keychain_error_text(read.error()));
}

Result<SigningKeyBytes> check_key_bytes(const std::vector<std::uint8_t>& bytes) {
  SigningKeyBytes key{};
  if (bytes.size() != key.size())
    return fail("The signing key in the keyring is not valid. ZizaroduDava did not replace it.");
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

bool store_signing_item(KeyStore& store, std::string_view account, const SigningKeyBytes& key) {
  (void)keychain_delete(store, signing_item_query(account));
  if (keychain_write(store, key, signing_item_attributes(account)) != kKeychainSuccess) return false;
  const auto read_back = read_signing_item(store, account);
  return read_back && read_back->has_value() && std::ranges::equal(**read_back, key);
}

std::expected<SigningKeyBytes, AddFailure> add_signing_item(KeyStore& store, std::string_view account,
                                                            const SigningKeyBytes& key) {
  const KeychainStatus added = keychain_add(store, key, signing_item_attributes(account));
  // A duplicate is not a failure: the read-back then returns whatever the existing item holds, and
  // that is how an existing item wins over the new key.
  if (added != kKeychainSuccess && added != kKeychainDuplicateItem) return std::unexpected(added);
  const auto read_back = read_signing_item(store, account);
  if (!read_back) return std::unexpected(read_back.error());
  if (!read_back->has_value()) return std::unexpected("The new signing key could not be read back from the keyring.");
  auto checked = check_key_bytes(**read_back);
  if (!checked) return std::unexpected(checked.error());
  return *checked;
}

}  // namespace zd
