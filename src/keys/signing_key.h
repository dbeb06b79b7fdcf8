#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "keys/key_store.h"
#include "proof_format/src/sign/signing_key.h"

namespace zd {

using SigningKeyBytes = proof_format::SigningKeyBytes;

// Where a signing key is kept. Keys live only in the keyring's protected items.
enum class SigningKeyStore { kProtected };
std::string_view signing_key_store_text(SigningKeyStore store);

struct LoadedSigningKey {
  SigningKeyBytes key;
  SigningKeyStore store;
};

// SIGNING_KEY_LOCK: held around every read, write and delete of the signing-key items, never while a dialog
// is open; no other lock is taken under it.
std::mutex& signing_key_lock();

// The current key; a switch left half done is finished first (the staged key is promoted). None when there is
// no key and `create` is false; with `create` a first key is made. The caller holds signing_key_lock().
Result<std::optional<LoadedSigningKey>> load_signing_key(KeyStore& store, bool create);

// The device key, made on first use. Takes the lock itself.
Result<SigningKeyBytes> signing_key_or_create(KeyStore& store);

}  // namespace zd
