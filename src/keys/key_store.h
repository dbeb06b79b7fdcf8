#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "keys/keychain_query.h"
#include "keys/keychain_status.h"

namespace zd {

// The item calls of a platform key store. Each call is synchronous, keeps no state between calls that a caller
// relies on, and reports every failure as a status. Items are named by the service and account pairs.
class KeyStore {
 public:
  virtual ~KeyStore() = default;

  // Creates the item with the query's label and its kValueData bytes; kKeychainDuplicateItem when it exists.
  virtual KeychainStatus add_item(const KeychainQuery& attributes) = 0;
  // Gives the item named by `search` the kValueData bytes of `changes`; its label and other attributes stay.
  virtual KeychainStatus update_item(const KeychainQuery& search, const KeychainQuery& changes) = 0;
  // The data of the single matching item.
  virtual std::expected<std::vector<std::uint8_t>, KeychainStatus> copy_item_data(const KeychainQuery& query) = 0;
  virtual KeychainStatus delete_item(const KeychainQuery& query) = 0;
};

}  // namespace zd
