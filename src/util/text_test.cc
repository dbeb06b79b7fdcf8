/*
 * Checks three things: the id filter against a table of accepted and refused ids, the form and
 * uniqueness of random UUIDs, and the units and decimals size_text picks.
 */
#include <gtest/gtest.h>

#include "util/safe_id.h"
#include "util/size_text.h"
#include "util/uuid.h"

#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zd {
namespace {

TEST(SafeId, AcceptsOnlyShortAsciiIds) {
  const struct {
    std::string id;
    bool safe;
  } cases[] = {
      {"3f2a9c1e-8d4b-4e6f-a0b1-c2d3e4f5a6b7", true},
      {"QVN-0001-0002", true},
      {std::string(64, 'a'), true},
      {"a_b", true},
      {"", false},
      {std::string(65, 'a'), false},
      {"../x", false},
      {"a b", false},
      {"a.b", false},
      {"a/b", false},
      {"a@b", false},
      {"a`b", false},
      {"\xC3\xA4", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_safe_id(c.id), c.safe) << c.id;
}

TEST(Uuid, IsRandomVersionFour) {
  // The fixed 4 is the version nibble; the variant nibble must be 8, 9, a or b.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string id = new_uuid_v4();
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(SizeText, SaysASizeAsThePagesDo) {
  // 22118 bytes is 21.599 KB, so with one decimal it rounds to "21.6 KB". 1536 is exactly 1.5,
  // which is not whole, so it keeps two decimals.
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0 B"},          {123, "123 B"},          {1024, "1 KB"},         {1536, "1.50 KB"},
      {10752, "10.5 KB"},  {22118, "21.6 KB"},      {52428800, "50 MB"},    {1610612736, "1.50 GB"},
      {1ULL << 50, "1024 TB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(size_text(bytes), text) << bytes;
}

}  // namespace
}  // namespace zd
