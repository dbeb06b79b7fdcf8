#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zd::json {

// Index of the first byte at or after `from` that ends a plain run inside a JSON string: a quotation
// mark, a reverse solidus or a control byte below 0x20; `size` when there is none. Sets `non_ascii` when
// the plain run holds a byte of 0x80 or more. Sixteen bytes per step: thumbnails are long base64 runs.
inline std::size_t find_string_stop(const char* data, std::size_t from, std::size_t size, bool& non_ascii) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i last_control = _mm_set1_epi8(0x1F);
  std::size_t at = from;
  unsigned high_bits = 0;
  for (; at + 16 <= size; at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    const __m128i is_control = _mm_cmpeq_epi8(_mm_max_epu8(chunk, last_control), last_control);
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)), is_control);
    const unsigned stop_mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
    const unsigned chunk_high = static_cast<unsigned>(_mm_movemask_epi8(chunk));
    if (stop_mask != 0) {
      const unsigned first = static_cast<unsigned>(__builtin_ctz(stop_mask));
      high_bits |= chunk_high & ((1u << first) - 1);
      non_ascii = non_ascii || high_bits != 0;
      return at + first;
    }
    high_bits |= chunk_high;
  }
  non_ascii = non_ascii || high_bits != 0;
  for (; at < size; ++at) {
    const auto byte = static_cast<std::uint8_t>(data[at]);
    if (byte == '"' || byte == '\\' || byte < 0x20) return at;
    if (byte >= 0x80) non_ascii = true;
  }
  return size;
}

}  // namespace zd::json
