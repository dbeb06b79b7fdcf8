#include "base/utf8.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

TEST(Utf8, ReplacesEachMaximalInvalidSequence) {
  EXPECT_EQ(utf8_lossy("plain"), "plain");
  EXPECT_EQ(utf8_lossy("a\xFF"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  // A truncated three-byte sequence is one replacement, then the next byte stands on its own.
  EXPECT_EQ(utf8_lossy("\xE2\x82"
                       "A"),
            "\xEF\xBF\xBD"
            "A");
  EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogates are refused
  EXPECT_FALSE(is_valid_utf8("\xC0\x80"));
  EXPECT_TRUE(is_valid_utf8("\xF0\x9F\x93\xB7"));
  // Long ASCII runs are checked eight bytes at a time: a fault at any place, before or after them, still counts.
  const std::string ascii(23, 'a');
  for (std::size_t at = 0; at <= ascii.size(); ++at) {
    std::string text = ascii;
    EXPECT_TRUE(is_valid_utf8(text.insert(at, "\xC3\xA9"))) << at;
    text = ascii;
    EXPECT_FALSE(is_valid_utf8(text.insert(at, "\xC3"))) << at;
    text = ascii;
    EXPECT_FALSE(is_valid_utf8(text.insert(at, "\xFF"))) << at;
  }
}

// Past 64 ASCII bytes the check runs 64 bytes at a time: a fault in any block, or across two, still counts.
TEST(Utf8, ChecksLongTextsBlockByBlock) {
  const std::string ascii(150, 'a');
  for (std::size_t at = 0; at <= ascii.size(); ++at) {
    std::string text = ascii;
    EXPECT_TRUE(is_valid_utf8(text.insert(at, "\xE2\x82\xAC"))) << at;
    text = ascii;
    EXPECT_FALSE(is_valid_utf8(text.insert(at, "\xE2\x82"))) << at;
    text = ascii;
    EXPECT_FALSE(is_valid_utf8(text.insert(at, "\x80"))) << at;
  }
}

TEST(Utf8, CountsAndSplitsCodePoints) {
  EXPECT_EQ(first_code_points("a\xC3\xA9\xF0\x9F\x93\xB7z", 3), "a\xC3\xA9\xF0\x9F\x93\xB7");
  EXPECT_EQ(first_code_points("ab", 5), "ab");
  EXPECT_EQ(decode_code_point("\xE3\x80\x80", 0).value, U'\u3000');
  EXPECT_TRUE(is_unicode_space(U'\u3000'));
  EXPECT_FALSE(is_unicode_space(U'\u200B'));  // zero width space is not White_Space
}

TEST(Utf8, TrimsUnicodeSpace) {
  EXPECT_EQ(trim_unicode_space(" \t Photo \n"), "Photo");
  EXPECT_EQ(trim_unicode_space("\xE3\x80\x80Photo\xC2\xA0"), "Photo");  // ideographic and no-break spaces
  EXPECT_EQ(trim_unicode_space("   "), "");
}

TEST(Utf8, SplitsWordsAtRunsOfUnicodeSpace) {
  using Words = std::vector<std::string_view>;
  EXPECT_EQ(split_unicode_space("  GET\t /a  b\n"), (Words{"GET", "/a", "b"}));
  EXPECT_EQ(split_unicode_space("GET\xC2\xA0/a\xE3\x80\x80x"), (Words{"GET", "/a", "x"}));
  EXPECT_EQ(split_unicode_space("\xEF\xBF\xBD\xC3\xA9"), (Words{"\xEF\xBF\xBD\xC3\xA9"}));
  EXPECT_EQ(split_unicode_space(" \r\n "), Words{});
}

// A name from a file is shown at most 200 characters long, and never with a byte that is no text.
TEST(Utf8, ShowsANameCutAndReadable) {
  using namespace std::string_literals;
  const std::string long_name(60'000'000, 'a');
  EXPECT_EQ(shown_name(long_name), std::string(200, 'a') + "\u2026");
  EXPECT_EQ(shown_name(std::string(200, 'a')), std::string(200, 'a'));
  const std::string accents = [] {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "\u00e9";
    return text;
  }();
  EXPECT_EQ(shown_name(accents), accents.substr(0, 400) + "\u2026");
  EXPECT_EQ(shown_name("index.json\0/x"s), "index.json\uFFFD/x");
  EXPECT_EQ(shown_name("a\xff\x1b[2Jb"), "a\uFFFD\uFFFD[2Jb");
}

}  // namespace
}  // namespace zd
