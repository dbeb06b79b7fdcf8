/*
 * Checks and repairs UTF-8 by the well-formed byte ranges. sequence_length checks one sequence
 * and, when it fails, gives the maximal invalid subpart, which utf8_lossy turns into one U+FFFD.
 * decode_at turns a checked sequence into a code point; decode_code_point reads only the lead byte
 * and expects valid text. is_valid_utf8 skips ASCII runs with SSE2 and 64-bit words. Trimming,
 * splitting and shown_name build on these.
 */
#include "base/utf8.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace zd {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `pos`, or 0 with `invalid_len` set to the maximal invalid subpart.
std::size_t sequence_length(std::string_view s, std::size_t pos, std::size_t& invalid_len) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(pos);
  // A bad lead byte is an invalid subpart of length 1.
  invalid_len = 1;
  if (lead < 0x80) return 1;
  std::size_t need;
  std::uint8_t low = 0x80, high = 0xBF;
  // C0 and C1 are left out because they could only start overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    // E0 with a second byte below A0 would be overlong; ED above 9F would encode a surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    // F0 below 90 would be overlong; F4 above 8F would pass U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i <= need; ++i) {
    // Truncated at the end. Example: "\xE2\x82" as the last bytes accepts one continuation
    // (invalid_len 2) and then returns 0, so both bytes become one U+FFFD.
    if (pos + i >= s.size()) return 0;
    const std::uint8_t b = byte(pos + i);
    const bool ok = i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
    if (!ok) return 0;
    // Grows with each accepted continuation, so the invalid subpart covers every byte matched
    // before the failure.
    invalid_len = i + 1;
  }
  return need + 1;
}

char32_t decode_at(std::string_view s, std::size_t pos, std::size_t len) {
  const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<std::uint8_t>(s[pos + i])); };
  switch (len) {
    case 1: return b(0);
    // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

bool has_high_bit_64(const char* data) {
  const auto chunk = [data](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data) + i); };
  // Reads 64 bytes, which the caller must have. ORing four 16-byte loads leaves a high bit set
  // wherever any byte had one, and movemask collects those bits.
  const __m128i any = _mm_or_si128(_mm_or_si128(chunk(0), chunk(1)), _mm_or_si128(chunk(2), chunk(3)));
  return _mm_movemask_epi8(any) != 0;
}

// Start of the code point that ends just before `end`.
std::size_t previous_start(std::string_view s, std::size_t end) {
  // `end` must be above 0. Walks back over 10xxxxxx continuation bytes, stopping at 0.
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<std::uint8_t>(s[start]) & 0xC0) == 0x80) --start;
  return start;
}

}  // namespace

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

CodePoint decode_code_point(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<std::uint8_t>(text[pos]);
  // The length comes from the lead byte alone, with no bounds check: valid UTF-8 is assumed.
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return {decode_at(text, pos, length), length};
}

std::string_view first_code_points(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  // Counts code points, not bytes, and stops at the end of text when it holds fewer than `count`.
  for (; count > 0 && end < text.size(); --count) end += decode_code_point(text, end).length;
  return text.substr(0, end);
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::size_t invalid_len;
    const std::size_t len = sequence_length(bytes, pos, invalid_len);
    if (len == 0) {
      out += kReplacement;
      pos += invalid_len;
    } else {
      out.append(bytes.substr(pos, len));
      pos += len;
    }
  }
  return out;
}

std::string shown_name(std::string_view name) {
  // Four bytes a character at most, and one more to tell whether there are more.
  const std::string text = utf8_lossy(name.substr(0, 4 * kShownNameCharacters + 4));
  std::string shown;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size();) {
    // There is at least one character beyond the limit, so an ellipsis marks the cut.
    if (characters == kShownNameCharacters) return shown + "\u2026";
    const CodePoint c = decode_code_point(text, at);
    // Control characters and DEL are shown as U+FFFD, so a name cannot break the line it is shown
    // on.
    if (c.value < 0x20 || c.value == 0x7F) {
      shown += "\uFFFD";
    } else {
      shown.append(text, at, c.length);
    }
    at += c.length;
    ++characters;
  }
  return shown;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    // Catalogues are mostly ASCII: 64 bytes, then eight, at a time while no high bit is set.
    while (pos + 64 <= bytes.size() && !has_high_bit_64(bytes.data() + pos)) pos += 64;
    std::uint64_t block;
    while (pos + sizeof block <= bytes.size()) {
      std::memcpy(&block, bytes.data() + pos, sizeof block);
      // The mask tests bit 7 of each of the eight bytes; memcpy makes the unaligned read well
      // defined.
      if (block & 0x8080808080808080ull) break;
      pos += sizeof block;
    }
    // ASCII to the end.
    if (pos == bytes.size()) break;
    std::size_t invalid_len;
    const std::size_t len = sequence_length(bytes, pos, invalid_len);
    // Any ill-formed sequence fails; empty input is valid.
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t invalid_len;
    const std::size_t len = sequence_length(text, begin, invalid_len);
    // An invalid sequence counts as a non-space and stops the trim.
    if (len == 0 || !is_unicode_space(decode_at(text, begin, len))) break;
    begin += len;
  }
  std::size_t end = text.size();
  // Stops at begin, so text made only of spaces gives an empty view.
  while (end > begin) {
    const std::size_t start = previous_start(text, end);
    if (!is_unicode_space(decode_at(text, start, end - start))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_unicode_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t word_start = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t invalid_len;
    std::size_t len = sequence_length(text, pos, invalid_len);
    // Invalid bytes count as part of a word, and their whole maximal invalid subpart is stepped
    // over at once.
    const bool space = len != 0 && is_unicode_space(decode_at(text, pos, len));
    if (len == 0) len = invalid_len;
    if (space) {
      if (pos > word_start) words.push_back(text.substr(word_start, pos - word_start));
      word_start = pos + len;
    }
    pos += len;
  }
  // The last word, which no space follows.
  if (text.size() > word_start) words.push_back(text.substr(word_start));
  return words;
}

}  // namespace zd
