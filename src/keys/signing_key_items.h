#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "keys/key_store.h"
#include "keys/signing_key.h"

namespace zd {

// The two keyring items of the signing key: the key in use, and a new key on its way into the current slot.
inline constexpr std::string_view kCurrentSigningAccount = "proof-signing-key-v2";
inline constexpr std::string_view kStagingSigningAccount = "proof-signing-key-v2-next";

// Reads and deletes never ask the user to unlock the keyring.
KeychainQuery signing_item_query(std::string_view account);

// The item's bytes, none when it does not exist, or the keyring's error text.
Result<std::optional<std::vector<std::uint8_t>>> read_signing_item(KeyStore& store, std::string_view account);

// Exactly 32 bytes are a key; anything else is refused and left where it is.
Result<SigningKeyBytes> check_key_bytes(const std::vector<std::uint8_t>& bytes);

// Overwrites the item with `key` and reads it back: true only when it now holds exactly this key.
bool store_signing_item(KeyStore& store, std::string_view account, const SigningKeyBytes& key);

// Adds the item without replacing one that exists; the key the item holds afterwards (an existing item wins),
// or the keyring status of a failed add, or a text.
using AddFailure = std::variant<KeychainStatus, std::string>;
std::expected<SigningKeyBytes, AddFailure> add_signing_item(KeyStore& store, std::string_view account,
                                                            const SigningKeyBytes& key);

}  // namespace zd
