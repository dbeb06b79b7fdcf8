/*
 * Tests the standard and URL-safe Base64 codecs against fixed pairs in both directions, and checks
 * that each decoder refuses text that is not in its own form.
 */
#include "util/base64.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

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
  // Every case is encoded and decoded in both alphabets, so each row proves a round trip for both
  // codecs.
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
  // The standard decoder refuses wrong or missing padding, a trailing newline, a foreign character
  // and text in the URL alphabet.
  for (std::string_view bad : {"Zg", "Zg=", "Zh==", "Z===", "Zm9v\n", "Zm9*", "-_-_"}) {
    EXPECT_FALSE(base64_decode(bad)) << bad;
  }
  for (std::string_view bad : {"Z", "Zh", "Zg==", "+/+/"}) EXPECT_FALSE(base64url_decode(bad)) << bad;
}

}  // namespace
}  // namespace zd
