#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/records.h"
#include "base/result.h"

namespace zd::archive {

// The text rules every name, description, accent, monogram and custom field passes before it is stored. Lengths
// count Unicode code points; white space is the Unicode White_Space set; nothing depends on the locale. The texts
// must be valid UTF-8, as every text read from JSON is.

inline constexpr std::size_t kNameLimit = 80;
inline constexpr std::size_t kTitleLimit = 80;
inline constexpr std::size_t kDescriptionLimit = 280;
inline constexpr std::size_t kFieldsLooked = 12;
inline constexpr std::size_t kFieldKeyLimit = 40;
inline constexpr std::size_t kFieldValueLimit = 200;
inline constexpr std::size_t kMonogramLetters = 2;

// White-space runs collapsed to one space, the ends dropped, then cut to 80 code points (a cut may leave a
// space at the end). Nothing left: `refusal`, unchanged.
Result<std::string> normalize_name(std::string_view text, std::string_view refusal);

// The first `limit` code points, trimmed at both ends; none when nothing is left.
std::optional<std::string> clip_text(std::string_view text, std::size_t limit);

// "#" and six hexadecimal digits in upper case, or "#00D26A" for anything that is not such a colour.
std::string normalize_accent(std::string_view text);

// Of the first 12 entries: keys collapsed and cut to 40, values trimmed and cut to 200; entries with an empty
// key or value dropped, and so is a later key equal to a kept one without regard to case.
std::vector<MetaField> normalize_fields(const std::vector<MetaField>& fields);

// The first two letters or digits, upper-cased; none when the text has none.
std::optional<std::string> normalize_monogram(std::string_view text);

}  // namespace zd::archive
