/*
 * Lists the keys of locations.json, each with how it may be missing, for the reader and the writer
 * to share. Each enum gives the index of its key in the array above it, so the reader's callback
 * and the writer's lookups both rest on the two keeping the same order.
 */
#pragma once

#include <array>
#include <string_view>

#include "json/json_reader.h"

namespace zd::archive::location_format {

// The keys of locations.json, in field order, shared by its reader and writer.

struct Key {
  std::string_view key;
  json::Presence presence;
};

inline constexpr std::string_view kLocationFileName = "LocationFile";
inline constexpr std::array<Key, 3> kFileKeys{{
    {"version", json::Presence::kDefault},
    {"scanIntervalHours", json::Presence::kDefault},
    {"locations", json::Presence::kDefault},
}};
enum FileField { kVersion, kScanIntervalHours, kLocations };

inline constexpr std::string_view kStorageLocationName = "StorageLocation";
inline constexpr std::array<Key, 5> kLocationKeys{{
    {"id", json::Presence::kRequired},
    {"label", json::Presence::kRequired},
    {"path", json::Presence::kRequired},
    {"volumeName", json::Presence::kOptional},
    {"addedAt", json::Presence::kRequired},
}};
// Reordering these without reordering kLocationKeys would read and write fields under the wrong
// keys.
enum LocationField { kId, kLabel, kPath, kVolumeName, kAddedAt };

}  // namespace zd::archive::location_format
