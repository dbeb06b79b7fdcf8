/*
 * Reports the signing key's address, and replaces the key once the user confirms. The dialog and
 * the data-folder lookup run before signing_key_lock is taken, and the switch then runs entirely
 * under it. The retiring address is logged before any keyring item changes, and the new key passes
 * through the staging slot. A failure at any step therefore leaves either the old key in place or
 * a staged key that the next load promotes.
 */
#include "keys/signing_key_replacement.h"

#include "keys/keychain.h"
#include "keys/retired_key_log.h"
#include "keys/signing_key_items.h"
#include "platform/dialogs.h"
#include "util/app_data_dir.h"
#include "util/timestamp.h"

namespace zd {
namespace {

ConfirmRequest replacement_question() {
  return {.level = MessageLevel::kWarning,
          .title = "Replace the signing key?",
          .text = "ZizaroduDava will make a new signing key for this computer. Proofs you already sent stay "
                  "verifiable: each one carries the public key that signed it. New proofs are signed with the new key.",
          .confirm_label = "Replace the key",
          .cancel_label = "Keep this key"};
}

// The switch itself, under the lock: log, stage, overwrite, clear the staging slot, read back.
Result<SigningKeyReplacement> switch_signing_key(KeyStore& store, const std::filesystem::path& log_path) {
  const auto old_key = load_signing_key(store, false);
  if (!old_key) return fail(old_key.error());

  std::optional<std::string> previous_address;
  if (old_key->has_value()) {
    auto address = proof_format::signer_address((*old_key)->key);
    if (!address) return fail(address.error());
    previous_address = std::move(*address);
    // Logged before anything in the keyring changes: if the log cannot be written, the switch
    // stops with the key untouched.
    const Status logged = append_retired_key(log_path, *previous_address, now_iso());
    if (!logged)
      return fail("The retired-key log could not be written (" + logged.error() +
                  "), so the signing key was not replaced. The current key is unchanged.");
  }

  // With no key at all, this makes a first key in the current slot; with a key present, it only
  // reads it again.
  const auto ensured = load_signing_key(store, true);
  if (!ensured) return fail(ensured.error());

  const auto new_key = proof_format::generate_signing_key();
  if (!new_key) return fail(new_key.error());
  // Staging comes first: until the current slot is overwritten, the old key stays in use.
  if (!store_signing_item(store, kStagingSigningAccount, *new_key))
    return fail("The new signing key could not be saved. The current key is unchanged.");
  // store_signing_item deletes the current item before writing, so from here a failure can leave
  // the current slot empty while the staging slot holds the new key.
  if (!store_signing_item(store, kCurrentSigningAccount, *new_key))
    return fail(
        "The signing key changed: the old key was removed, but the new key is only in its staging slot. ZizaroduDava "
        "finishes the switch the next time it opens. The old address is in the retired-key log.");
  const KeychainStatus cleared = keychain_delete(store, signing_item_query(kStagingSigningAccount));
  // A leftover staged item holds the same new key as the verified current slot, so only the
  // message reports it.
  if (cleared != kKeychainSuccess && cleared != kKeychainItemNotFound)
    return fail("The signing key changed and the new key is in use, but an old keyring item could not be removed "
                "(Keyring error " +
                std::to_string(cleared) + "). The old address is in the retired-key log.");

  // Read back through the normal loader, so the returned address belongs to the key that loads
  // will now serve.
  const auto loaded = load_signing_key(store, false);
  if (!loaded) return fail("The signing key changed, but the new key could not be read back: " + loaded.error());
  if (!loaded->has_value()) return fail("The signing key changed, but the new key could not be read back.");
  auto address = proof_format::signer_address((*loaded)->key);
  if (!address) return fail(address.error());
  return SigningKeyReplacement{std::move(previous_address), std::move(*address), SigningKeyStore::kProtected};
}

}  // namespace

Result<std::optional<SigningKeyStatus>> signing_key_status(KeyStore& store) {
  const std::lock_guard lock(signing_key_lock());
  auto item = read_signing_item(store, kCurrentSigningAccount);
  // A read error on the current slot skips the staging read and is reported as it is.
  if (item && !item->has_value()) item = read_signing_item(store, kStagingSigningAccount);
  if (!item) return fail(item.error());
  if (!item->has_value()) return std::optional<SigningKeyStatus>();
  const auto key = check_key_bytes(**item);
  if (!key) return fail(key.error());
  auto address = proof_format::signer_address(*key);
  if (!address) return fail(address.error());
  return SigningKeyStatus{std::move(*address), SigningKeyStore::kProtected};
}

Result<std::optional<SigningKeyReplacement>> replace_signing_key(KeyStore& store, Dialogs& dialogs) {
  const auto confirmed = confirm_and_wait(dialogs, replacement_question());
  if (!confirmed) return fail(confirmed.error());
  if (!*confirmed) return std::optional<SigningKeyReplacement>();
  const auto data_dir = app_data_dir();
  if (!data_dir) return fail(data_dir.error());

  const std::lock_guard lock(signing_key_lock());
  auto replaced = switch_signing_key(store, *data_dir / "retired-signing-keys.json");
  if (!replaced) return fail(replaced.error());
  return std::optional(std::move(*replaced));
}

}  // namespace zd
