/*
 * Encodes bytes as base64 in the standard or the URL alphabet and decodes them strictly. One
 * encoder serves both alphabets: it reads three bytes at a time as a 24-bit group that yields four
 * 6-bit symbols, and it adds padding only for the standard form. Decoding maps each symbol through
 * a 256-entry table built once per alphabet. The standard decoder checks the length and strips at
 * most two '=' before handing the rest to the shared unpadded decoder.
 */
#include "base/base64.h"

#include <array>

namespace zd {
namespace {

constexpr std::string_view kStandard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrl = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::span<const std::uint8_t> bytes, std::string_view alphabet, bool pad) {
  std::string out;
  // Reserves four symbols per started group of three bytes: 5 bytes reserve (5 + 2) / 3 * 4 = 8,
  // which is also the padded length.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // For example, 'foo' (0x66 0x6f 0x6f) gives n = 0x666f6f, and its four 6-bit slices, taken
    // from the top, pick the symbols of "Zm9v".
    const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += alphabet[n >> 18];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
  }
  // One or two bytes are left over when the size is not a multiple of three; they are placed high
  // in n as if zero bytes followed.
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t n = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) n |= std::uint32_t{bytes[i + 1]} << 8;
    out += alphabet[n >> 18];
    out += alphabet[(n >> 12) & 63];
    // One leftover byte yields two symbols and two bytes yield three, so 'f' gives "Zg", followed
    // by "==" when padding.
    if (rest == 2) out += alphabet[(n >> 6) & 63];
    if (pad) out.append(3 - rest, '=');
  }
  return out;
}

std::array<int, 256> decode_table(std::string_view alphabet) {
  std::array<int, 256> table{};
  // Bytes outside the alphabet map to -1, which decode() refuses.
  table.fill(-1);
  for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<std::uint8_t>(alphabet[i])] = static_cast<int>(i);
  return table;
}

// Decodes unpadded symbols; refuses a lone trailing symbol and stray low bits.
std::optional<std::vector<std::uint8_t>> decode(std::string_view symbols, const std::array<int, 256>& table) {
  // A length of 4k+1 leaves one symbol, only 6 bits, which cannot complete a byte.
  if (symbols.size() % 4 == 1) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(symbols.size() * 3 / 4);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : symbols) {
    const int value = table[static_cast<std::uint8_t>(c)];
    if (value < 0) return std::nullopt;
    // Bits gather at the bottom of buffer. Each time 8 or more are pending, the top 8 of them form
    // the next byte; older bits are later shifted out past the top and never read again.
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(buffer >> bits));
    }
  }
  // The bits left over must be zero. In "Zg" the four bits left after the byte 'f' are zero, so it
  // decodes; in "Zh" they are 0001, so it is refused. Empty input leaves bits = 0 and a zero mask.
  if ((buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) { return encode(bytes, kStandard, true); }

std::string base64url_encode(std::span<const std::uint8_t> bytes) { return encode(bytes, kUrl, false); }

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  // Built on the first call and shared by later calls.
  static const auto table = decode_table(kStandard);
  // Padded text always comes in whole groups of four.
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && text.size() > padding && text[text.size() - 1 - padding] == '=') ++padding;
  // At most two '=' are stripped. In "====" the other two reach decode() and are refused as
  // symbols outside the table; in "YQ=A" no '=' is at the end, so none is stripped and the inner
  // '=' is refused.
  return decode(text.substr(0, text.size() - padding), table);
}

std::optional<std::vector<std::uint8_t>> base64url_decode(std::string_view text) {
  static const auto table = decode_table(kUrl);
  // Nothing is stripped here, so any '=' is refused as an unknown symbol, and a lone trailing
  // symbol is refused by decode().
  return decode(text, table);
}

}  // namespace zd
