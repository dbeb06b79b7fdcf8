#pragma once

#include <string>
#include <system_error>

namespace zd {

// The platform's description of an errno value, then " (os error N)".
std::string system_error_text(int errno_value);
std::string system_error_text(const std::error_code& ec);

// The text for the current errno.
std::string last_system_error_text();

}  // namespace zd
