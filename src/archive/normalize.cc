/*
 * Implements the text rules. White space is found by decoding UTF-8 one code point at a time, cuts
 * and trims count code points, and case changes go through ICU's root locale, so the process's
 * locale plays no part. Names and field keys are collapsed before they are cut. Accents are
 * checked byte by byte, and monograms are built from the first alphanumeric code points.
 */
#include "archive/normalize.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <set>

#include "base/utf8.h"

namespace zd::archive {
namespace {

// The pieces between runs of white space, joined by one space each.
std::string collapse_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_space = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const CodePoint c = decode_code_point(text, pos);
    // A space run only sets a flag. The space is written before the next non-space piece, and only
    // when something precedes it, so the runs at both ends vanish: "  a \t b " gives "a b".
    if (is_unicode_space(c.value)) {
      pending_space = !out.empty();
    } else {
      if (pending_space) out += ' ';
      pending_space = false;
      out.append(text.substr(pos, c.length));
    }
    pos += c.length;
  }
  return out;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Letters by the Alphabetic property, and digits from the decimal, letter and other number
// categories.
bool is_alphanumeric(char32_t c) {
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
  const auto category = u_charType(static_cast<UChar32>(c));
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

// The full default case mappings (the root locale), independent of the process's locale.
std::string to_lower(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

std::string to_upper(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toUpper(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

}  // namespace

Result<std::string> normalize_name(std::string_view text, std::string_view refusal) {
  const std::string collapsed = collapse_space(text);
  // Only white space, or nothing, answers the refusal; this is decided before any cut.
  if (collapsed.empty()) return fail(std::string(refusal));
  // The cut follows the collapse, so a cut right after a space keeps that space at the end.
  return std::string(first_code_points(collapsed, kNameLimit));
}

std::optional<std::string> clip_text(std::string_view text, std::size_t limit) {
  // Cut first, then trim, so leading spaces count against the limit.
  const std::string_view clipped = trim_unicode_space(first_code_points(text, limit));
  if (clipped.empty()) return std::nullopt;
  return std::string(clipped);
}

std::string normalize_accent(std::string_view text) {
  const std::string_view trimmed = trim_unicode_space(text);
  // After trimming it must be exactly seven bytes, '#' and six hex digits; "#abc" or "00D26A" fall
  // back to the default.
  if (trimmed.size() != 7 || trimmed[0] != '#' || !std::all_of(trimmed.begin() + 1, trimmed.end(), is_hex_digit)) {
    return std::string(kDefaultAccent);
  }
  std::string accent(trimmed);
  // Only a to f need raising: "#a1b2c3" becomes "#A1B2C3".
  std::transform(accent.begin(), accent.end(), accent.begin(),
                 [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; });
  return accent;
}

std::vector<MetaField> normalize_fields(const std::vector<MetaField>& fields) {
  std::vector<MetaField> kept;
  std::set<std::string> kept_keys;
  // Entries past the twelfth are never looked at, even when earlier ones are dropped.
  const std::size_t looked = std::min(fields.size(), kFieldsLooked);
  for (std::size_t i = 0; i < looked; ++i) {
    const std::string collapsed = collapse_space(fields[i].key);
    // Trimmed again after the cut, since the cut may end on a space.
    const std::string_view key = trim_unicode_space(first_code_points(collapsed, kFieldKeyLimit));
    const std::string_view value =
        trim_unicode_space(first_code_points(trim_unicode_space(fields[i].value), kFieldValueLimit));
    if (value.empty() || key.empty()) continue;
    // The lowered key detects a duplicate while the first spelling is kept: "Lens" then "LENS"
    // keeps "Lens" only.
    if (!kept_keys.insert(to_lower(key)).second) continue;
    kept.push_back({std::string(key), std::string(value)});
  }
  return kept;
}

std::optional<std::string> normalize_monogram(std::string_view text) {
  std::string letters;
  std::size_t taken = 0;
  // Other code points are skipped and the loop stops once two are taken: "#a-b" gives "AB".
  for (std::size_t pos = 0; pos < text.size() && taken < kMonogramLetters;) {
    const CodePoint c = decode_code_point(text, pos);
    if (is_alphanumeric(c.value)) {
      letters.append(text.substr(pos, c.length));
      ++taken;
    }
    pos += c.length;
  }
  if (letters.empty()) return std::nullopt;
  // Upper-cased after the pick, so a letter with a longer upper case, such as ß to SS, yields more
  // than two characters.
  return to_upper(letters);
}

}  // namespace zd::archive
