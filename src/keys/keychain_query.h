#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zd {

// Attribute keys of a key-store query, named after the item attributes they stand for.
enum class QueryKey {
  kClass,
  kService,
  kAccount,
  kUseDataProtectionKeychain,
  kAccessControl,
  kSynchronizable,
  kLabel,
  kUseAuthenticationUI,
  kValueData,
};

enum class ItemClass { kGenericPassword };
// Readable only while the keyring is unlocked, never synchronised to another device.
enum class AccessControl { kWhenUnlockedThisDeviceOnly };
// The access fails instead of asking the user (no unlock prompt).
enum class AuthenticationUi { kFail };

using QueryValue = std::variant<bool, std::string, std::vector<std::uint8_t>, ItemClass, AccessControl, AuthenticationUi>;

struct QueryPair {
  QueryKey key;
  QueryValue value;
};

// An ordered list of attribute pairs naming one item, plus what a call adds to it. Order matters only to
// keychain_write, which treats the last pair (the data) apart.
struct KeychainQuery {
  std::vector<QueryPair> pairs;
};

// Class, service (the bundle id) and account, in that order.
KeychainQuery generic_password_query(std::string_view account);
void push_query_pair(KeychainQuery& query, QueryKey key, QueryValue value);
void set_item_label(KeychainQuery& query, std::string_view label);
// Items are bound to this device and readable while the keyring is unlocked; on this platform it cannot fail.
AccessControl device_only_access();
void set_access_control(KeychainQuery& query, AccessControl access);

// Lookups the stores use: the first pair with the key, if any.
const QueryValue* find_query_value(const KeychainQuery& query, QueryKey key);
std::optional<std::string> query_text(const KeychainQuery& query, QueryKey key);
// True when the query carries the no-prompt pair.
bool query_forbids_prompt(const KeychainQuery& query);

}  // namespace zd
