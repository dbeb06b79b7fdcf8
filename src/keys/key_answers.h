#pragma once

#include <optional>
#include <string>

#include "keys/device_identity.h"
#include "keys/signing_key_replacement.h"

namespace zd {

// Command answers, compact, keys in their fixed order.
// {"address","store"} or null.
std::string signing_key_status_json(const std::optional<SigningKeyStatus>& status);
// {"previousAddress" (null when there was no key),"address","store"} or null.
std::string signing_key_replacement_json(const std::optional<SigningKeyReplacement>& replacement);
// {"installId","platform","appVersion","publicKey"}.
std::string device_identity_json(const DeviceIdentity& identity);

}  // namespace zd
