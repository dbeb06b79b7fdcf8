#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "archive/records.h"
#include "base/result.h"
#include "platform/event_sink.h"

namespace zd::scan {

inline constexpr std::string_view kScanEvent = "scan-progress";

// What the scan found at an asset's sourcePath.
inline constexpr std::string_view kMatch = "match";
inline constexpr std::string_view kChanged = "changed";
inline constexpr std::string_view kMissing = "missing";
inline constexpr std::string_view kDriveOffline = "drive_offline";

// The payload of "scan-progress".
struct ScanProgress {
  std::string asset_id;
  std::string filename;
  std::string_view status;
  std::uint32_t checked = 0;  // from 1
  std::uint32_t total = 0;
};

void emit_scan_progress(EventSink& events, const ScanProgress& progress);

// The status of the file at `source_path` against the sealed digest (any case of hex letters) and length.
std::string_view source_status(const std::filesystem::path& source_path, std::string_view sha256,
                               std::uint64_t byte_size);

// Hashes again the file of every asset with a sourcePath (of the Archive `archive_id`, or of all for an empty
// one), without holding INDEX_LOCK, then records each outcome with one time in its lastScan and saves index.json
// in one edit; an asset removed or given another sourcePath meanwhile is left as it is. Answers the assets found
// changed or missing, as saved.
Result<std::vector<archive::Asset>> scan_originals(const std::filesystem::path& root, std::string_view archive_id,
                                                   EventSink& events);

}  // namespace zd::scan
