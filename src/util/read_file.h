#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zd {

// The text of a file that is not UTF-8.
inline constexpr std::string_view kNotUtf8Text = "stream did not contain valid UTF-8";

// The whole content of a file, or the system error's text.
Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path);

// The whole content of a file that must be UTF-8 text: the system error's text, or kNotUtf8Text.
Result<std::string> read_text_file(const std::filesystem::path& path);

}  // namespace zd
