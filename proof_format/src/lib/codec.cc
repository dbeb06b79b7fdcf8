/*
 * Converts byte strings to and from lowercase hexadecimal and standard base64, and writes unpadded
 * base64url. The encoders always succeed, and the decoders answer nullopt for any text they
 * refuse. Strict base64 decoding first uses OpenSSL's block decoder, then encodes the result again
 * and compares. As a result, base64_encode alone defines which texts are accepted.
 */
#include "proof_format/src/lib/codec.h"

#include <openssl/evp.h>

#include <algorithm>

namespace proof_format {
namespace {

// Gives the value of one hex digit in either case, or -1 for any other character, which hex_decode
// treats as a refusal.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string hex_lower(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    // The high nibble comes first, so byte 0xab gives 'a' then 'b'.
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xf];
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text) {
  // An odd length cannot pair digits into bytes, so it is refused before anything is allocated.
  // Empty text decodes to no bytes.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(text.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = hex_value(text[2 * i]);
    const int low = hex_value(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return bytes;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  // Allows four characters for each started group of three bytes: 2 bytes need 4 characters and 4
  // bytes need 8.
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(written));
  return text;
}

std::optional<std::vector<std::uint8_t>> base64_decode_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // Three bytes per four characters is an upper bound, because the bytes that stand for padding
  // are cut off below.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
  const int decoded =
      EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (decoded < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as zero bytes and forgives white space and stray bits; encoding the
  // result again and comparing refuses everything but the one exact text.
  const auto padding = static_cast<std::size_t>(
      std::distance(text.rbegin(), std::find_if(text.rbegin(), text.rend(), [](char c) { return c != '='; })));
  // Padding is the count of trailing '=' characters. More than two (as in "====" or "YQ==="), or
  // more than the decoder produced, cannot match any encoder output.
  if (padding > 2 || static_cast<std::size_t>(decoded) < padding) return std::nullopt;
  // For example, "YWI=" decodes to 3 bytes, and its one '=' leaves 2.
  bytes.resize(static_cast<std::size_t>(decoded) - padding);
  if (base64_encode(bytes) != text) return std::nullopt;
  return bytes;
}

std::string base64url_unpadded(std::span<const std::uint8_t> bytes) {
  std::string text = base64_encode(bytes);
  // Removing '=' and swapping the two alphabet characters gives the URL form. For example, 16
  // bytes encode to 24 characters, which become 22 once the two '=' are gone.
  std::erase(text, '=');
  std::ranges::replace(text, '+', '-');
  std::ranges::replace(text, '/', '_');
  return text;
}

}  // namespace proof_format
