/*
 * Keeps the sign-in session texts in the keyring as generic-password items named by the caller.
 * Each failing keyring status becomes one user-facing sentence that carries the status number.
 */
#include "keys/session_items.h"

#include <cstdint>
#include <span>

#include "keys/keychain.h"

namespace zd {
namespace {

constexpr std::string_view kSessionLabel = "ZizaroduDava sign-in session";

std::string session_error_text(KeychainStatus status) {
  return "The sign-in session could not be kept in the keyring. (Keyring error " + std::to_string(status) + ")";
}

// Only writes use this fuller query, which adds the label and device-only access; reads and
// deletes match on the plain generic-password query of the name.
KeychainQuery session_query(std::string_view name) {
  KeychainQuery query = generic_password_query(name);
  set_item_label(query, kSessionLabel);
  set_access_control(query, device_only_access());
  return query;
}

}  // namespace

// An exact, case-sensitive comparison with the three names, with no trimming and no prefix match.
bool is_session_item_name(std::string_view name) {
  return name == kSessionItemName || name == std::string(kSessionItemName) + "-user" ||
         name == std::string(kSessionItemName) + "-code-verifier";
}

Result<std::optional<std::string>> read_session_item(KeyStore& store, std::string_view name) {
  auto data = keychain_read(store, generic_password_query(name));
  if (!data) {
    if (data.error() == kKeychainItemNotFound) return std::optional<std::string>{};
    return fail(session_error_text(data.error()));
  }
  return std::optional<std::string>(std::string(data->begin(), data->end()));
}

Status write_session_item(KeyStore& store, std::string_view name, std::string_view value) {
  // Views the text's bytes as unsigned bytes without copying, so value must stay alive for the
  // whole write.
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
  const KeychainStatus status = keychain_write(store, data, session_query(name));
  if (status != kKeychainSuccess) return fail(session_error_text(status));
  return {};
}

Status remove_session_item(KeyStore& store, std::string_view name) {
  const KeychainStatus status = keychain_delete(store, generic_password_query(name));
  if (status != kKeychainSuccess && status != kKeychainItemNotFound) return fail(session_error_text(status));
  return {};
}

}  // namespace zd
