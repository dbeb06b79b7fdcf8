/*
 * A table test of answer_asset_range. It covers no header, open and closed ranges, a range running
 * past the end, and requests that cannot be met.
 */
#include "shell/asset_range.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

TEST(AssetRange, WholeFileOneRangeOrRefused) {
  struct Case {
    std::optional<std::string_view> range;
    std::uint64_t size;
    AssetRangeAnswer expected;
  };
  // An end past the file is clipped: 990-5000 of 1000 bytes gives 10 bytes. The suffix form "-100"
  // is refused. An empty file refuses any range, but without a range it answers 200 with length 0.
  const Case cases[] = {
      {std::nullopt, 1000, {200, "OK", 0, 1000, ""}},
      {"bytes=0-", 1000, {206, "Partial Content", 0, 1000, "bytes 0-999/1000"}},
      {"bytes=500-599", 1000, {206, "Partial Content", 500, 100, "bytes 500-599/1000"}},
      {"bytes=990-5000", 1000, {206, "Partial Content", 990, 10, "bytes 990-999/1000"}},
      {"bytes=1000-", 1000, {416, "Range Not Satisfiable", 0, 0, "bytes */1000"}},
      {"bytes=-100", 1000, {416, "Range Not Satisfiable", 0, 0, "bytes */1000"}},
      {"bytes=0-", 0, {416, "Range Not Satisfiable", 0, 0, "bytes */0"}},
      {std::nullopt, 0, {200, "OK", 0, 0, ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer_asset_range(c.range, c.size), c.expected) << c.range.value_or("(none)") << " of " << c.size;
  }
}

}  // namespace
}  // namespace zd
