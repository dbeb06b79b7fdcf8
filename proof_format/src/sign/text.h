#pragma once

// Text rules shared by manifests and the verification report.

#include <optional>
#include <string>
#include <string_view>

#include "base/ascii.h"

namespace proof_format {

using zd::ascii_lower;

// Without any number of leading "0x".
std::string_view strip_leading_0x(std::string_view text);

bool is_lower_hex(std::string_view text);

// The 64 lowercase hexadecimal digits of a SHA-256 digest or transaction hash as people and peers write it:
// trimmed, any case, with or without one leading "0x". Nothing for any other text.
std::optional<std::string> hash_digits(std::string_view text);

}  // namespace proof_format
