#pragma once

#include <cstdint>
#include <string>

namespace zd {

// UTC time as YYYY-MM-DDTHH:MM:SS.mmmZ; a clock before 1970 reads as the epoch.
std::string now_iso();

// The same form for a count of milliseconds since 1970-01-01T00:00:00Z.
std::string iso_from_unix_millis(std::int64_t millis);

}  // namespace zd
