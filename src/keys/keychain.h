#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "keys/key_store.h"

namespace zd {

// The item's data, or the store's status (kKeychainItemNotFound for a missing item).
std::expected<std::vector<std::uint8_t>, KeychainStatus> keychain_read(KeyStore& store, KeychainQuery query);

// Adds the item with `value` as its data; never touches an existing item (kKeychainDuplicateItem).
KeychainStatus keychain_add(KeyStore& store, std::span<const std::uint8_t> value, KeychainQuery query);

// Adds the item, or, when it exists already, replaces only its data.
KeychainStatus keychain_write(KeyStore& store, std::span<const std::uint8_t> value, KeychainQuery query);

KeychainStatus keychain_delete(KeyStore& store, KeychainQuery query);

// The user's sentence for a failed key-store call, closing with the status in decimal.
std::string keychain_error_text(KeychainStatus status);

}  // namespace zd
