/*
 * Checks the name and text normalizers by example. White space of any kind, including no-break and
 * ideographic spaces, collapses to one ASCII space and is trimmed. Lengths count code points, not
 * bytes. A result with nothing left is refused with the caller's text or answered as nullopt. Each
 * test runs a table of cases through one function and prints the input when a case fails.
 */
#include "archive/normalize.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zd::archive {
namespace {

// Seventy-nine letters, so a following space is the eightieth code point and a cut at eighty falls
// just after it.
const std::string kLetters79(79, 'a');

TEST(NormalizeName, CollapsesWhiteSpaceAndCutsAtEightyCodePoints) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"  Family  photos\t2024 ", "Family photos 2024"},
      {"\u3000Tokyo\u00A0\u2003trip\n", "Tokyo trip"},
      {kLetters79 + " bcd", kLetters79 + " "},                                     // the cut leaves the joining space
      {std::string(100, 'x'), std::string(80, 'x')},                               // one long word
      {"\U0001F600" + std::string(99, 'y'), "\U0001F600" + std::string(79, 'y')},  // outside the BMP: one character
  };
  // Every case passes the same refusal text, and only the accepted output is compared.
  for (const Case& c : cases) EXPECT_EQ(normalize_name(c.text, "Name the library."), c.expected) << c.text;
}

// Only white space of any kind is refused, including the empty string and U+2028, and the error is
// exactly the text the caller passed in.
TEST(NormalizeName, RefusesOnlyWhiteSpaceWithTheCallersText) {
  for (std::string text : {"", "   ", "\u00A0\u3000\u00A0", "\t\r\n\u2028"}) {
    EXPECT_EQ(normalize_name(text, "Name the collection.").error(), "Name the collection.") << text;
  }
}

// The cut to the limit comes before the trim, so leading white space uses up the budget. Three
// hundred spaces cut at 280 leave only spaces, which gives nullopt.
TEST(ClipText, CutsFirstThenTrims) {
  EXPECT_EQ(clip_text(std::string(300, ' ') + "word", 280), std::nullopt);
  EXPECT_EQ(clip_text("  first line\nsecond line \r\n", 280), "first line\nsecond line");
  // Only the ends are trimmed, so a CRLF inside the text stays.
  EXPECT_EQ(clip_text("a\r\nb", 280), "a\r\nb");
  EXPECT_EQ(clip_text(" \t\u3000", 280), std::nullopt);
  // Seventy-nine z's plus a space make the eighty code points kept, and the trim then drops the
  // space.
  EXPECT_EQ(clip_text(std::string(79, 'z') + " tail", 80), std::string(79, 'z'));
  // Each é is two bytes but one code point, so a limit of 2 keeps two of them.
  EXPECT_EQ(clip_text("\u00E9\u00E9\u00E9", 2), "\u00E9\u00E9");
}

// Surrounding spaces are trimmed and the digits upper-cased. Any other input falls back to
// #00D26A, including short, unprefixed, eight-digit and non-hex forms.
TEST(NormalizeAccent, AcceptsOnlySixHexDigitsAfterTheHash) {
  const std::pair<std::string, std::string> cases[] = {
      {" #00d26a ", "#00D26A"}, {"#12ab9F", "#12AB9F"}, {"#FFF", "#00D26A"},      {"red", "#00D26A"},
      {"00D26A", "#00D26A"},    {"", "#00D26A"},        {"#00D26A80", "#00D26A"}, {"#GG0000", "#00D26A"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(normalize_accent(text), expected) << text;
}

TEST(NormalizeFields, KeepsTheFirstOfKeysThatDifferOnlyInCase) {
  // Keys are compared without case after trimming, and the first one wins along with its value.
  EXPECT_EQ(normalize_fields({{" Lens ", "50 mm"}, {"lens", "35 mm"}}), (std::vector<MetaField>{{"Lens", "50 mm"}}));
  // Case folding reaches beyond ASCII: Ä and ä count as the same key.
  EXPECT_EQ(normalize_fields({{"\u00C4rger", "a"}, {"\u00E4rger", "b"}}),
            (std::vector<MetaField>{{"\u00C4rger", "a"}}));
  // Inner runs of spaces in a key collapse, while a value keeps its inner line break and is only
  // trimmed at the ends.
  EXPECT_EQ(normalize_fields({{"Shot  on", " two\nlines "}}), (std::vector<MetaField>{{"Shot on", "two\nlines"}}));
  // A field with an empty key or a blank value is dropped.
  EXPECT_EQ(normalize_fields({{"", "value"}, {"key", " "}}), std::vector<MetaField>{});
  // The key is cut to 40 and trimmed again, the value cut to 200.
  const auto cut = normalize_fields({{std::string(39, 'k') + " more", std::string(250, 'v')}});
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].key, std::string(39, 'k'));
  EXPECT_EQ(cut[0].value, std::string(200, 'v'));
}

TEST(NormalizeFields, LooksOnlyAtTheFirstTwelveEntries) {
  std::vector<MetaField> thirteen;
  for (int i = 0; i < 13; ++i) thirteen.push_back({"key" + std::to_string(i), "value"});
  const auto kept = normalize_fields(thirteen);
  ASSERT_EQ(kept.size(), 12u);
  EXPECT_EQ(kept.back().key, "key11");

  // Twelve empty-valued entries use up the twelve looked at, so the good thirteenth entry is never
  // reached and the result is empty.
  std::vector<MetaField> empty_first(12, MetaField{"key", ""});
  empty_first.push_back({"good", "value"});
  EXPECT_TRUE(normalize_fields(empty_first).empty());
}

// Upper-casing uses full case mapping, so ß gives SS and a monogram can be three characters. The
// Roman numeral U+2167 counts as a letter.
TEST(NormalizeMonogram, TakesTheFirstTwoLettersOrDigitsUpperCased) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"north coast", "NO"}, {"a.b. studio", "AB"},  {"3d studio", "3D"}, {"--", std::nullopt},
      {"\u00DFx", "SSX"},    {"\u00E92", "\u00C92"}, {"", std::nullopt},  {"\u2167 roman", "\u2167R"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(normalize_monogram(text), expected) << text;
}

}  // namespace
}  // namespace zd::archive
