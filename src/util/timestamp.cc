/*
 * Turns milliseconds since 1970 into ISO 8601 UTC text. Whole days go through the civil-date
 * conversion, and the rest of the day is split into hours, minutes, seconds and milliseconds.
 */
#include "util/timestamp.h"

#include <chrono>
#include <cstdio>

namespace zd {
namespace {

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Days since 1970-01-01 to a proleptic Gregorian date, over 400-year eras with years starting on 1 March.
CivilDate civil_from_days(std::int64_t days) {
  days += 719468;
  // Rounds toward negative infinity, so that a negative day count falls in the era before.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto day_of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned shifted_month = (5 * day_of_year + 2) / 153;
  const unsigned day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const unsigned month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  // Worked: 0 days gives era 4, day of era 135080, year of era 369, day of year 306 and shifted
  // month 10, which is January 1st. The year is 369 + 1600 + 1 = 1970, raised by one because
  // January and February count with the year before.
  const std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

}  // namespace

std::string iso_from_unix_millis(std::int64_t millis) {
  if (millis < 0) millis = 0;
  // 1709251199999 is 19782 days and 86399999 ms, which reads as 23:59:59.999.
  const std::int64_t days = millis / 86'400'000;
  const std::int64_t of_day = millis % 86'400'000;
  const CivilDate date = civil_from_days(days);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", static_cast<long long>(date.year),
                date.month, date.day, static_cast<long long>(of_day / 3'600'000),
                static_cast<long long>(of_day / 60'000 % 60), static_cast<long long>(of_day / 1000 % 60),
                static_cast<long long>(of_day % 1000));
  return text;
}

std::string now_iso() {
  using namespace std::chrono;
  const auto millis = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return iso_from_unix_millis(millis);
}

}  // namespace zd
