#pragma once

// Text rules shared by manifests and the verification report.

#include <string>
#include <string_view>

namespace proof_format {

// A-Z as a-z; every other byte unchanged.
std::string ascii_lower(std::string_view text);

// Without any number of leading "0x".
std::string_view strip_leading_0x(std::string_view text);

bool is_lower_hex(std::string_view text);

}  // namespace proof_format
