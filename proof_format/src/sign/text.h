#pragma once

// Text rules shared by manifests and the verification report.

#include <string>
#include <string_view>

namespace proof_format {

// Without Unicode white space (tab to carriage return, space, NEL, no-break spaces, the U+2000 spaces, line
// and paragraph separators, ideographic space) at either end.
std::string_view trim_white_space(std::string_view text);

// A-Z as a-z; every other byte unchanged.
std::string ascii_lower(std::string_view text);

// Without any number of leading "0x".
std::string_view strip_leading_0x(std::string_view text);

bool is_lower_hex(std::string_view text);

}  // namespace proof_format
