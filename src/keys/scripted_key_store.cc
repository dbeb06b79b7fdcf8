/*
 * Serves the four key-store calls from an in-memory map keyed by account. Each call first goes
 * through begin_call, which checks the query's identity pairs, runs the test's before_call hook
 * and counts the call. Answers queued by fail and answer_read are then matched by call kind and
 * account in take_scripted; a matching one is consumed and answered instead of touching the map.
 * put and item reach the map directly, without counting or consuming anything. One mutex guards
 * the map, the queue and the counts, and the hook runs before it is taken.
 */
#include "keys/scripted_key_store.h"

#include "util/app_identity.h"

namespace zd::testing {
namespace {

// The bytes of the query's value-data pair, or an empty vector when the query has none; the pair
// must hold bytes, since std::get throws on any other alternative.
std::vector<std::uint8_t> value_data(const KeychainQuery& query) {
  const QueryValue* value = find_query_value(query, QueryKey::kValueData);
  if (value == nullptr) return {};
  return std::get<std::vector<std::uint8_t>>(*value);
}

}  // namespace

void ScriptedKeyStore::fail(KeyStoreCall call, const std::string& account, KeychainStatus status, int skip) {
  const std::lock_guard lock(mutex_);
  scripted_.push_back({call, account, skip, status, std::nullopt});
}

void ScriptedKeyStore::answer_read(const std::string& account, std::vector<std::uint8_t> data, int skip) {
  const std::lock_guard lock(mutex_);
  scripted_.push_back({KeyStoreCall::kRead, account, skip, kKeychainSuccess, std::move(data)});
}

void ScriptedKeyStore::put(const std::string& account, std::vector<std::uint8_t> data, std::string label) {
  const std::lock_guard lock(mutex_);
  items_[account] = {std::move(label), std::move(data)};
}

std::optional<ScriptedItem> ScriptedKeyStore::item(const std::string& account) const {
  const std::lock_guard lock(mutex_);
  const auto found = items_.find(account);
  if (found == items_.end()) return std::nullopt;
  return found->second;
}

// Calls that begin_call rejected for lacking identity pairs were never counted, so they show as
// zero here.
int ScriptedKeyStore::count(KeyStoreCall call, const std::string& account) const {
  const std::lock_guard lock(mutex_);
  const auto found = counts_.find({call, account});
  return found == counts_.end() ? 0 : found->second;
}

int ScriptedKeyStore::total_calls() const {
  const std::lock_guard lock(mutex_);
  int total = 0;
  for (const auto& [key, n] : counts_) total += n;
  return total;
}

std::optional<std::string> ScriptedKeyStore::begin_call(KeyStoreCall call, const KeychainQuery& query) {
  const QueryValue* item_class = find_query_value(query, QueryKey::kClass);
  const auto service = query_text(query, QueryKey::kService);
  auto account = query_text(query, QueryKey::kAccount);
  if (item_class == nullptr || service != kBundleId || !account) return std::nullopt;
  // The hook is called before the lock is taken, so it may itself call put or item without
  // deadlocking on mutex_.
  if (before_call) before_call(call, *account);
  const std::lock_guard lock(mutex_);
  ++counts_[{call, *account}];
  return account;
}

// The caller must hold mutex_. Every matching entry passed with a positive skip loses one. So
// after fail(kRead, a, s, 1), the first read of a goes to the map and the second answers s and
// removes the entry.
std::optional<ScriptedKeyStore::Scripted> ScriptedKeyStore::take_scripted(KeyStoreCall call,
                                                                          const std::string& account) {
  for (auto it = scripted_.begin(); it != scripted_.end(); ++it) {
    if (it->call != call || it->account != account) continue;
    if (it->skip > 0) {
      --it->skip;
      continue;
    }
    Scripted taken = std::move(*it);
    scripted_.erase(it);
    return taken;
  }
  return std::nullopt;
}

KeychainStatus ScriptedKeyStore::add_item(const KeychainQuery& attributes) {
  const auto account = begin_call(KeyStoreCall::kAdd, attributes);
  if (!account) return kKeychainParam;
  const std::lock_guard lock(mutex_);
  if (auto scripted = take_scripted(KeyStoreCall::kAdd, *account)) return scripted->status;
  // Adding over an existing account is refused, and the stored item stays as it was.
  if (items_.contains(*account)) return kKeychainDuplicateItem;
  items_[*account] = {query_text(attributes, QueryKey::kLabel).value_or(""), value_data(attributes)};
  return kKeychainSuccess;
}

KeychainStatus ScriptedKeyStore::update_item(const KeychainQuery& search, const KeychainQuery& changes) {
  const auto account = begin_call(KeyStoreCall::kUpdate, search);
  if (!account) return kKeychainParam;
  const std::lock_guard lock(mutex_);
  if (auto scripted = take_scripted(KeyStoreCall::kUpdate, *account)) return scripted->status;
  const auto found = items_.find(*account);
  if (found == items_.end()) return kKeychainItemNotFound;
  // Only the bytes change; the label given when the item was added stays.
  found->second.data = value_data(changes);
  return kKeychainSuccess;
}

std::expected<std::vector<std::uint8_t>, KeychainStatus> ScriptedKeyStore::copy_item_data(
    const KeychainQuery& query) {
  const auto account = begin_call(KeyStoreCall::kRead, query);
  if (!account) return std::unexpected(kKeychainParam);
  const std::lock_guard lock(mutex_);
  if (auto scripted = take_scripted(KeyStoreCall::kRead, *account)) {
    // An entry from answer_read carries data and answers it as a success; one from fail carries
    // none and answers its status.
    if (scripted->data) return *scripted->data;
    return std::unexpected(scripted->status);
  }
  const auto found = items_.find(*account);
  if (found == items_.end()) return std::unexpected(kKeychainItemNotFound);
  return found->second.data;
}

KeychainStatus ScriptedKeyStore::delete_item(const KeychainQuery& query) {
  const auto account = begin_call(KeyStoreCall::kDelete, query);
  if (!account) return kKeychainParam;
  const std::lock_guard lock(mutex_);
  if (auto scripted = take_scripted(KeyStoreCall::kDelete, *account)) return scripted->status;
  return items_.erase(*account) > 0 ? kKeychainSuccess : kKeychainItemNotFound;
}

}  // namespace zd::testing
