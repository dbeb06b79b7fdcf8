/*
 * Tests base64 in both alphabets, hex and the system error text against fixed expected strings.
 * Each base64 case is checked both ways: encoding must give the expected text, and decoding that
 * text must give back the plain bytes.
 */
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/hex.h"
#include "base/system_error.h"

namespace zd {
namespace {

// Views the characters of a literal as bytes, without copying, for the encoders.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Base64, EncodesBothAlphabets) {
  const struct {
    std::string_view plain, standard, url;
  } cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"\xfb\xff\xbf", "+/+/", "-_-_"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64_encode(bytes_of(c.plain)), c.standard);
    EXPECT_EQ(base64url_encode(bytes_of(c.plain)), c.url);
    const auto standard = base64_decode(c.standard);
    const auto url = base64url_decode(c.url);
    ASSERT_TRUE(standard && url);
    EXPECT_EQ(std::string(standard->begin(), standard->end()), c.plain);
    EXPECT_EQ(std::string(url->begin(), url->end()), c.plain);
  }
}

TEST(Base64, RefusesMalformedText) {
  // Covers missing or misplaced padding, stray low bits ("Zh=="), characters outside the alphabet,
  // white space, the URL alphabet and more than two '='.
  for (std::string_view bad : {"Zg", "Zg=", "Zh==", "Z===", "Zm9v\n", "Zm9*", "-_-_", "YQ=A", " YWI=", "YW I",
                               "====", "YQ===", "YWI==="}) {
    EXPECT_FALSE(base64_decode(bad)) << bad;
  }
  // The URL decoder refuses padding, '+' and '/', a lone symbol, and stray bits ("Zh").
  for (std::string_view bad : {"Z", "Zh", "Zg==", "+/+/"}) EXPECT_FALSE(base64url_decode(bad)) << bad;
}

TEST(Hex, EncodesLowerAndDecodesEitherCase) {
  const std::vector<std::uint8_t> bytes{0x00, 0x7f, 0xab, 0xff};
  EXPECT_EQ(to_hex(bytes), "007fabff");
  EXPECT_EQ(hex_decode("007FabfF"), bytes);
  // Empty text decodes to no bytes, while an odd length or a non-hex digit decodes to nothing.
  EXPECT_EQ(hex_decode(""), std::vector<std::uint8_t>{});
  EXPECT_EQ(hex_decode("0"), std::nullopt);
  EXPECT_EQ(hex_decode("0g"), std::nullopt);
}

TEST(SystemError, NamesTheErrorAndItsNumber) {
  // Expects the platform's own text for errno 2, followed by the number.
  EXPECT_EQ(system_error_text(2), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace zd
