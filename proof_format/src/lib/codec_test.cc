/*
 * Pins the codecs with small vectors: hex output is lowercase and hex input may be either case.
 * The strict base64 decoder refuses missing or extra padding, white space, URL alphabet characters
 * and stray bits in the last character.
 */
#include "proof_format/src/lib/codec.h"

#include <gtest/gtest.h>

namespace proof_format {
namespace {

template <std::size_t N>
std::vector<std::uint8_t> bytes(const char (&text)[N]) {
  // N counts the literal's terminating NUL, so that NUL is dropped, while embedded \x00 bytes are
  // kept.
  return {text, text + N - 1};
}

TEST(Hex, EncodesLowerAndDecodesEitherCase) {
  EXPECT_EQ(hex_lower(bytes("\x00\x7f\xab\xff")), "007fabff");
  EXPECT_EQ(hex_decode("007FabfF"), bytes("\x00\x7f\xab\xff"));
  EXPECT_EQ(hex_decode("0"), std::nullopt);
  EXPECT_EQ(hex_decode("0g"), std::nullopt);
  EXPECT_EQ(hex_decode(""), bytes(""));
}

TEST(Base64, DecodesOnlyTheExactPaddedText) {
  EXPECT_EQ(base64_encode(bytes("ab")), "YWI=");
  EXPECT_EQ(base64_decode_strict("YWI="), bytes("ab"));
  EXPECT_EQ(base64_decode_strict("YWJj"), bytes("abc"));
  EXPECT_EQ(base64_decode_strict("Pz8/Pw=="), bytes("????"));
  EXPECT_EQ(base64_decode_strict(""), bytes(""));
  for (std::string_view refused :
       {"YWI", "YQ", "YWJ=", "YQ=A", " YWI=", "YWI=\n", "YW I", "YW-=", "Pz8_Pw==", "====", "YQ===", "YWI==="}) {
    EXPECT_EQ(base64_decode_strict(refused), std::nullopt) << refused;
  }
}

TEST(Base64, UrlFormHasNoPadding) {
  const std::vector<std::uint8_t> sixteen(16, 0xfb);
  const std::string text = base64url_unpadded(sixteen);
  EXPECT_EQ(text, "-_v7-_v7-_v7-_v7-_v7-w");
  // 16 bytes make five full groups of three plus one lone byte, so the length is 5*4 + 2 = 22 once
  // the padding is removed.
  EXPECT_EQ(text.size(), 22u);
}

}  // namespace
}  // namespace proof_format
