/*
 * Loads the device signing key from the keyring's current slot. An interrupted switch is finished
 * first by promoting the staged slot, and a first key is made only when asked. One process-wide
 * mutex, handed out by signing_key_lock, serialises these keyring steps: load_signing_key expects
 * the caller to hold it, and signing_key_or_create takes it.
 */
#include "keys/signing_key.h"

#include "keys/keychain.h"
#include "keys/signing_key_items.h"

namespace zd {
namespace {

constexpr std::string_view kNoProtectedItemText =
    "This copy of ZizaroduDava could not use its protected keyring item, and it will not fall back to a plain file. "
    "Reinstall ZizaroduDava from the official download, then try again.";

std::mutex signing_key_mutex;

// Moves a staged key into the current slot; a failed promotion is tried again at the next load.
void promote_staged_key(KeyStore& store, const SigningKeyBytes& key) {
  // The staged item is deleted only after the read-back confirms that the current slot holds these
  // bytes; the result of that delete is ignored.
  if (store_signing_item(store, kCurrentSigningAccount, key))
    (void)keychain_delete(store, signing_item_query(kStagingSigningAccount));
}

Result<std::optional<LoadedSigningKey>> create_first_key(KeyStore& store) {
  const auto generated = proof_format::generate_signing_key();
  if (!generated) return fail(generated.error());
  auto added = add_signing_item(store, kCurrentSigningAccount, *generated);
  if (!added) {
    // A text comes from the read-back or the length check and is passed on as it is; a bare
    // keyring status from the add becomes the reinstall sentence.
    if (const auto* text = std::get_if<std::string>(&added.error())) return fail(*text);
    return fail(std::string(kNoProtectedItemText));
  }
  return LoadedSigningKey{*added, SigningKeyStore::kProtected};
}

}  // namespace

std::string_view signing_key_store_text(SigningKeyStore store) {
  switch (store) {
    case SigningKeyStore::kProtected:
      return "protected";
  }
  // Reached only for a value outside the enum's single member.
  return "protected";
}

std::mutex& signing_key_lock() { return signing_key_mutex; }

Result<std::optional<LoadedSigningKey>> load_signing_key(KeyStore& store, bool create) {
  const auto current = read_signing_item(store, kCurrentSigningAccount);
  if (!current) return fail(current.error());
  if (current->has_value()) {
    // An invalid current item is an error and the staging slot is not read, so a bad current item
    // is never bypassed in favour of a staged key.
    const auto key = check_key_bytes(**current);
    if (!key) return fail(key.error());
    return LoadedSigningKey{*key, SigningKeyStore::kProtected};
  }

  const auto staged = read_signing_item(store, kStagingSigningAccount);
  if (!staged) return fail(staged.error());
  if (staged->has_value()) {
    const auto key = check_key_bytes(**staged);
    if (!key) return fail(key.error());
    promote_staged_key(store, *key);
    return LoadedSigningKey{*key, SigningKeyStore::kProtected};
  }

  if (!create) return std::optional<LoadedSigningKey>();
  return create_first_key(store);
}

Result<SigningKeyBytes> signing_key_or_create(KeyStore& store) {
  const std::lock_guard lock(signing_key_lock());
  const auto loaded = load_signing_key(store, true);
  if (!loaded) return fail(loaded.error());
  if (!loaded->has_value()) return fail("The signing key could not be made.");
  return (*loaded)->key;
}

}  // namespace zd
