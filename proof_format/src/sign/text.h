#pragma once

// Text rules shared by manifests and the verification report.

#include <string>
#include <string_view>

#include "base/ascii.h"

namespace proof_format {

using zd::ascii_lower;

// Without any number of leading "0x".
std::string_view strip_leading_0x(std::string_view text);

bool is_lower_hex(std::string_view text);

}  // namespace proof_format
