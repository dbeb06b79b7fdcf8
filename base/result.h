#pragma once

#include <expected>
#include <string>

namespace zd {

// Every fallible operation answers its value or the user's sentence (or a system error's text).
template <class T>
using Result = std::expected<T, std::string>;

using Status = Result<void>;

inline std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace zd
