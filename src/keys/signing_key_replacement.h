#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "keys/key_store.h"
#include "keys/signing_key.h"

namespace zd {

class Dialogs;

struct SigningKeyStatus {
  std::string address;
  SigningKeyStore store;
};

struct SigningKeyReplacement {
  std::optional<std::string> previous_address;  // none when there was no key
  std::string address;
  SigningKeyStore store;
};

// The address of the key in use (or of a staged one), none without a key. Never makes, promotes or changes
// an item.
Result<std::optional<SigningKeyStatus>> signing_key_status(KeyStore& store);

// Asks the user, then logs the retiring address and switches to a new key through the staging slot. None when
// the user keeps the key.
Result<std::optional<SigningKeyReplacement>> replace_signing_key(KeyStore& store, Dialogs& dialogs);

}  // namespace zd
