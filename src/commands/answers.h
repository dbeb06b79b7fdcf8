#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zd {

// Small answers shared by the command bodies, in the compact layout.
inline constexpr std::string_view kNullAnswer = "null";

std::string text_answer(std::string_view text);
// A path as text, invalid UTF-8 replaced by U+FFFD.
std::string path_answer(const std::filesystem::path& path);
std::string number_answer(std::uint64_t number);

}  // namespace zd
