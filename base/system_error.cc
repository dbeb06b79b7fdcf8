#include "base/system_error.h"

#include <cerrno>
#include <cstring>

namespace zd {

std::string system_error_text(int errno_value) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(errno_value, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(errno_value) + ")";
}

std::string system_error_text(const std::error_code& ec) { return system_error_text(ec.value()); }

std::string last_system_error_text() { return system_error_text(errno); }

}  // namespace zd
