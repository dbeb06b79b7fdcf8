#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "keys/key_store.h"

namespace zd {

// The backend session of the pages lives in the keyring under this name (and the companions the backend
// client keeps beside it, "-user" and "-code-verifier"); the pages may reach no other keyring item.
inline constexpr std::string_view kSessionItemName = "zizarodudava-desktop-auth";

bool is_session_item_name(std::string_view name);

// The stored text, or nothing when there is none. Each call blocks on the keyring: never on the window
// system's thread.
Result<std::optional<std::string>> read_session_item(KeyStore& store, std::string_view name);
Status write_session_item(KeyStore& store, std::string_view name, std::string_view value);
// Removing an item that is not there succeeds.
Status remove_session_item(KeyStore& store, std::string_view name);

}  // namespace zd
