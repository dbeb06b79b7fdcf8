/*
 * Builds key-store queries as ordered key and value pairs and looks values up in them. Setters
 * only append, so a key pushed twice appears twice.
 */
#include "keys/keychain_query.h"

#include "util/app_identity.h"

namespace zd {

KeychainQuery generic_password_query(std::string_view account) {
  KeychainQuery query;
  // The service is always the bundle id, so items differ only by account.
  push_query_pair(query, QueryKey::kClass, ItemClass::kGenericPassword);
  push_query_pair(query, QueryKey::kService, std::string(kBundleId));
  push_query_pair(query, QueryKey::kAccount, std::string(account));
  return query;
}

void push_query_pair(KeychainQuery& query, QueryKey key, QueryValue value) {
  query.pairs.emplace_back(key, std::move(value));
}

void set_item_label(KeychainQuery& query, std::string_view label) {
  push_query_pair(query, QueryKey::kLabel, std::string(label));
}

AccessControl device_only_access() { return AccessControl::kWhenUnlockedThisDeviceOnly; }

void set_access_control(KeychainQuery& query, AccessControl access) {
  push_query_pair(query, QueryKey::kAccessControl, access);
}

// Linear scan; with duplicate keys the earliest pair wins, so a later push cannot override an
// earlier one.
const QueryValue* find_query_value(const KeychainQuery& query, QueryKey key) {
  for (const QueryPair& pair : query.pairs) {
    if (pair.key == key) return &pair.value;
  }
  return nullptr;
}

std::optional<std::string> query_text(const KeychainQuery& query, QueryKey key) {
  const QueryValue* value = find_query_value(query, key);
  if (value == nullptr) return std::nullopt;
  // A pair whose value holds another alternative, such as bytes or a flag, counts as absent.
  const auto* text = std::get_if<std::string>(value);
  if (text == nullptr) return std::nullopt;
  return *text;
}

bool query_forbids_prompt(const KeychainQuery& query) {
  const QueryValue* value = find_query_value(query, QueryKey::kUseAuthenticationUI);
  // Only the value's type is checked; AuthenticationUi has the single member kFail.
  return value != nullptr && std::holds_alternative<AuthenticationUi>(*value);
}

}  // namespace zd
