#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zd {

// The bytes as UTF-8 text, each maximal invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// The text without Unicode white space at either end (the text must be valid UTF-8).
std::string_view trim_unicode_space(std::string_view text);

// The words of the text: its non-empty runs between Unicode white space (the text must be valid UTF-8).
std::vector<std::string_view> split_unicode_space(std::string_view text);

}  // namespace zd
