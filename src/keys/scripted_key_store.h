#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "keys/key_store.h"

namespace zd::testing {

enum class KeyStoreCall { kAdd, kUpdate, kRead, kDelete };

struct ScriptedItem {
  std::string label;
  std::vector<std::uint8_t> data;
};

// An in-memory key store that behaves like the real one and lets a test script a failure status (or, for a
// read, other data) for a chosen call on a chosen account, and watch every call.
class ScriptedKeyStore final : public KeyStore {
 public:
  // The call number `skip` + 1 of this kind on this account answers `status` and changes nothing.
  void fail(KeyStoreCall call, const std::string& account, KeychainStatus status, int skip = 0);
  // The read number `skip` + 1 of this account answers `data` instead of the stored bytes.
  void answer_read(const std::string& account, std::vector<std::uint8_t> data, int skip = 0);

  void put(const std::string& account, std::vector<std::uint8_t> data, std::string label = "");
  std::optional<ScriptedItem> item(const std::string& account) const;
  int count(KeyStoreCall call, const std::string& account) const;
  int total_calls() const;

  // Runs before each call, outside the store's lock: a test may sleep there or change items behind the caller.
  std::function<void(KeyStoreCall, const std::string& account)> before_call;

  KeychainStatus add_item(const KeychainQuery& attributes) override;
  KeychainStatus update_item(const KeychainQuery& search, const KeychainQuery& changes) override;
  std::expected<std::vector<std::uint8_t>, KeychainStatus> copy_item_data(const KeychainQuery& query) override;
  KeychainStatus delete_item(const KeychainQuery& query) override;

 private:
  struct Scripted {
    KeyStoreCall call;
    std::string account;
    int skip;
    KeychainStatus status;
    std::optional<std::vector<std::uint8_t>> data;
  };

  // The account the query names, or none when it lacks the identity pairs; counts the call.
  std::optional<std::string> begin_call(KeyStoreCall call, const KeychainQuery& query);
  std::optional<Scripted> take_scripted(KeyStoreCall call, const std::string& account);

  mutable std::mutex mutex_;
  std::map<std::string, ScriptedItem> items_;
  std::vector<Scripted> scripted_;
  std::map<std::pair<KeyStoreCall, std::string>, int> counts_;
};

}  // namespace zd::testing
