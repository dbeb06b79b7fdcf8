#pragma once

#include <mutex>

#include "keys/key_store.h"

namespace zd {

// The key store on the desktop's Secret Service (gnome-keyring, KWallet...), through libsecret. Items carry the
// schema "com.quorvane.file" with the string attributes "service" and "account", the query's label and a binary
// secret, in the default collection. A query with the no-prompt pair never unlocks a locked keyring
// (kKeychainInteractionNotAllowed); other calls may ask the user to unlock it. Device binding, data protection
// and synchronisation have no equivalent here: items are local to the user's keyring and readable while it is
// unlocked. Calls block: use it from worker threads, never from the window system's thread.
class SecretServiceStore final : public KeyStore {
 public:
  KeychainStatus add_item(const KeychainQuery& attributes) override;
  KeychainStatus update_item(const KeychainQuery& search, const KeychainQuery& changes) override;
  std::expected<std::vector<std::uint8_t>, KeychainStatus> copy_item_data(const KeychainQuery& query) override;
  KeychainStatus delete_item(const KeychainQuery& query) override;

 private:
  // One call at a time: a search-then-create stays add-only within the program.
  std::mutex mutex_;
};

}  // namespace zd
