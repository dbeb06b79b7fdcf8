/*
 * Checks the text for fixed instants, and the form of the current time.
 */
#include "util/timestamp.h"

#include <gtest/gtest.h>

#include <regex>

namespace zd {
namespace {

// The cases cover leap days in 2024 and in the century year 2000, the step into March, and a
// five-digit year past 9999.
TEST(Timestamp, FormsUtcTextFromMilliseconds) {
  const struct {
    std::int64_t millis;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {-1000, "1970-01-01T00:00:00.000Z"},  // before 1970 reads as the epoch
      {1709251199999, "2024-02-29T23:59:59.999Z"},
      {951868800000, "2000-03-01T00:00:00.000Z"},
      {951825600000, "2000-02-29T12:00:00.000Z"},
      {253402300799999, "9999-12-31T23:59:59.999Z"},
      {253402300800000, "10000-01-01T00:00:00.000Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(iso_from_unix_millis(c.millis), c.text) << c.millis;
}

TEST(Timestamp, NowHasTheFixedForm) {
  // Only the form is checked, since the clock's value is not known ahead.
  EXPECT_TRUE(std::regex_match(now_iso(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
}

}  // namespace
}  // namespace zd
