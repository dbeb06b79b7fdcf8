#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zd {

// The bytes as UTF-8 text, each maximal invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The most characters of a name that a text shows.
inline constexpr std::size_t kShownNameCharacters = 200;

// A name from outside as a text shows it: invalid UTF-8 and control characters (NUL among them) as U+FFFD, and cut
// after kShownNameCharacters characters with "…", so that an answer never carries a whole file's worth of one name.
std::string shown_name(std::string_view name);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// The text without Unicode white space at either end (the text must be valid UTF-8).
std::string_view trim_unicode_space(std::string_view text);

// The Unicode White_Space set: U+0009-000D, U+0020, U+0085, U+00A0, U+1680, U+2000-200A, U+2028, U+2029,
// U+202F, U+205F and U+3000.
bool is_unicode_space(char32_t c);

struct CodePoint {
  char32_t value;
  std::size_t length;  // in bytes
};

// The code point that starts at byte `pos` of valid UTF-8 text.
CodePoint decode_code_point(std::string_view text, std::size_t pos);

// The first `count` code points of valid UTF-8 text (all of it when it has fewer).
std::string_view first_code_points(std::string_view text, std::size_t count);

// The words of the text: its non-empty runs between Unicode white space (the text must be valid UTF-8).
std::vector<std::string_view> split_unicode_space(std::string_view text);

}  // namespace zd
