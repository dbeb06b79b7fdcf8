#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zd::anchor {

// A Polygon transaction reference in its one stored and sent form: "0x" and 64 lowercase hexadecimal digits.
// Accepts the reference trimmed, in any case, with or without one "0x"; otherwise kNotATransactionHash.
Result<std::string> normalize_tx_hash(std::string_view reference);

// A SHA-256 digest as 64 lowercase hexadecimal digits, by the same leniency; nothing for any other text.
std::optional<std::string> normalize_digest(std::string_view text);

}  // namespace zd::anchor
