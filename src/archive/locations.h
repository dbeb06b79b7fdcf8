#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zd::archive {

// locations.json in the data folder: the registered storage folders and the scan interval.

inline constexpr std::string_view kLocationsFileName = "locations.json";

struct StorageLocation {
  std::string id;     // a UUID v4 made at registration
  std::string label;  // the only field that changes later
  std::string path;   // canonical, as text
  std::optional<std::string> volume_name;
  std::string added_at;

  bool operator==(const StorageLocation&) const = default;
};

struct LocationFile {
  std::uint8_t version = 1;  // never checked, written back as read
  std::uint32_t scan_interval_hours = 6;
  std::vector<StorageLocation> locations;  // oldest first

  bool operator==(const LocationFile&) const = default;
};

// Held around every load-change-save of locations.json, so that two changes never start from the same content.
// Never taken while INDEX_LOCK is held, nor the other way round.
extern std::mutex LOCATIONS_LOCK;

// The file read from `data_dir`; the default (version 1, 6 hours, no locations) when there is no regular file by
// that name. Text that breaks the reading rules answers the JSON reader's error and is never replaced by defaults.
Result<LocationFile> load_locations(const std::filesystem::path& data_dir);

// Replaces the file in `data_dir` (made when missing) whole, atomically.
Status save_locations(const std::filesystem::path& data_dir, const LocationFile& file);

// The reader and the writer of the file's text: keys in field order, unknown keys ignored, records also as arrays
// of their values; pretty, two spaces, no line break at the end.
Result<LocationFile> parse_locations(std::string_view text);
std::string serialize_locations(const LocationFile& file);

}  // namespace zd::archive
